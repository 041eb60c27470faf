#!/usr/bin/env bash
# `morva --fields` against the official Kaitai Struct parser of the same
# template (npm kaitai-struct-compiler's JavaScript, run under node with
# the kaitai-struct runtime), on a stored ZIP of 100,000 entries
# (templates/zip.ksy) and a PNG of 50 MB in 64 KiB IDAT chunks
# (templates/png.ksy), both made here. The official parser is run two
# ways: plain (bench/ksc_plain.js: compiled without debug ahead of the
# runs, the whole file parsed and every field and instance touched), and
# tests/ksy/ksc_fields.js (compiled in debug mode at each run, the dump in
# Morva's lines). Medians of five runs, the commands in turn; the ratios
# against the plain parse. Also each one's largest resident size.
# Usage: bench/fields_vs_ksc.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(dirname "$here")"
build="${1:-$src/build}"
morva="$build/morva"
work="${TMPDIR:-/tmp}/morva_fields_vs_ksc"
modules="${MORVA_KAITAI_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/morva/kaitai}/node_modules"
if ! command -v node >/dev/null; then echo "skipped: no node"; exit 0; fi
if [ ! -d "$modules/kaitai-struct-compiler" ] || [ ! -d "$modules/kaitai-struct" ]; then
  echo "skipped: the Kaitai Struct compiler is not installed (scripts/setup test)"
  exit 0
fi
mkdir -p "$work"
zip="$work/100k.zip" png="$work/50m.png"
[ -f "$zip" ] || python3 "$here/make_zip.py" "$zip" 100000
[ -f "$png" ] || python3 - "$png" <<'PY'
import os, struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
with open(sys.argv[1], 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 4096, 4096, 8, 6, 0, 0, 0)))
    block, written = os.urandom(1 << 16), 0
    while written < 50_000_000:
        f.write(chunk(b'IDAT', block))
        written += len(block) + 12
    f.write(chunk(b'IEND', b''))
PY
node "$here/ksc_plain.js" --compile "$src/templates/zip.ksy" "$work/zipjs"
node "$here/ksc_plain.js" --compile "$src/templates/png.ksy" "$work/pngjs"
cat "$zip" "$png" >/dev/null

source "$here/timing.sh"
peak() {  # peak COMMAND...: the largest resident size, in MB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.0f", $1 / 1024 }'
}
for f in zip png; do
  file="$zip"; [ "$f" = png ] && file="$png"
  module=Zip.js; [ "$f" = png ] && module=Png.js
  # The same lines from both dumps, and the same count of fields.
  cmp <("$morva" --fields -t "$src/templates/$f.ksy" "$file") \
      <(node "$src/tests/ksy/ksc_fields.js" "$src/templates/$f.ksy" "$file")
  plain=() debug=() ours=()
  for _ in 1 2 3 4 5; do
    plain+=("$(ms node "$here/ksc_plain.js" "$work/${f}js" "$module" "$file")")
    debug+=("$(ms node "$src/tests/ksy/ksc_fields.js" "$src/templates/$f.ksy" "$file")")
    ours+=("$(ms "$morva" --fields -t "$src/templates/$f.ksy" "$file")")
  done
  p="$(median "${plain[@]}")" d="$(median "${debug[@]}")" o="$(median "${ours[@]}")"
  pm="$(peak node "$here/ksc_plain.js" "$work/${f}js" "$module" "$file")"
  dm="$(peak node "$src/tests/ksy/ksc_fields.js" "$src/templates/$f.ksy" "$file")"
  om="$(peak "$morva" --fields -t "$src/templates/$f.ksy" "$file")"
  lines="$("$morva" --fields -t "$src/templates/$f.ksy" "$file" | wc -l)"
  echo "$f ($(stat -c %s "$file") bytes, $lines lines):"
  awk -v p="$p" -v d="$d" -v o="$o" -v pm="$pm" -v dm="$dm" -v om="$om" 'BEGIN {
    printf "| official, plain parse | %d ms | 1.00 | %d MB |\n", p, pm
    printf "| official, ksc_fields.js dump | %d ms | %.2f | %d MB |\n", d, d / p, dm
    printf "| morva --fields | %d ms | %.2f | %d MB |\n", o, o / p, om }'
done
