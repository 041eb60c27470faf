#!/usr/bin/env bash
# Alt-D's checksums and the spool of standard input against the tools made
# for each, side by side on a GiB of random bytes in the page cache:
# SHA-256 against `openssl dgst -sha256`, CRC-32 against a plain zlib loop
# (read and crc32_z, 1 MiB at a time), all seven together for the record;
# keeping standard input against `cat > file`. Medians of five runs, the
# commands in turn; then the ratios.
# Usage: bench/checksums_vs_tools.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
once="$build/bench/checksum_once"
spool="$build/bench/spool_once"
data="/tmp/morva_checksum_bench.bin"
copy="${TMPDIR:-/tmp}/morva_checksum_bench_copy.bin"
if [ ! -f "$data" ] || [ "$(stat -c %s "$data")" -ne 1073741824 ]; then
  head -c 1073741824 /dev/urandom >"$data"
fi
cat "$data" >/dev/null  # into the page cache

source "$(dirname "$0")/timing.sh"
cat_to_file() { cat "$data" | cat >"$copy"; rm -f "$copy"; }
spool_in() { cat "$data" | "$spool"; }

ossl=() sha=() zlib=() crc=() all=() catf=() spooled=()
for _ in 1 2 3 4 5; do
  ossl+=("$(ms openssl dgst -sha256 "$data")")
  sha+=("$(ms "$once" -k sha256 "$data")")
  zlib+=("$(ms "$once" -z "$data")")
  crc+=("$(ms "$once" -k crc32 "$data")")
  all+=("$(ms "$once" "$data")")
  catf+=("$(ms cat_to_file)")
  spooled+=("$(ms spool_in)")
done
[ "$("$once" -k sha256 "$data" | cut -d' ' -f2)" = "$(openssl dgst -sha256 -r "$data" | cut -d' ' -f1)" ]
[ "$("$once" -k crc32 "$data" | cut -d' ' -f2)" = "$("$once" -z "$data")" ]
[ "$(spool_in)" = 1073741824 ]
row() {  # row WHAT REFERENCE_MS OURS_MS
  awk -v w="$1" -v r="$2" -v o="$3" 'BEGIN { printf "| %s | %d | %d | %.2f |\n", w, r, o, o / r }'
}
echo "| 1 GiB, cached | reference ms | Morva ms | ratio |"
echo "|---|---|---|---|"
row "SHA-256 (openssl dgst -sha256)" "$(median "${ossl[@]}")" "$(median "${sha[@]}")"
row "CRC-32 (plain zlib loop)" "$(median "${zlib[@]}")" "$(median "${crc[@]}")"
row "all seven (against openssl's SHA-256)" "$(median "${ossl[@]}")" "$(median "${all[@]}")"
row "standard input kept (cat > file)" "$(median "${catf[@]}")" "$(median "${spooled[@]}")"
