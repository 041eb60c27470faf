#!/usr/bin/env bash
# Alt-D's checksums and the spool of standard input against the tools made
# for each, side by side on a GiB of random bytes in the page cache:
# SHA-256 against `openssl dgst -sha256`, CRC-32 against a plain zlib loop
# (read and crc32_z, 1 MiB at a time), all seven together (made in turn on
# one thread, and a thread each) against `openssl dgst -sha512` (the
# slowest single digest) and `sha256sum`; keeping standard input against
# `cat > file`. Medians of five runs, the commands in turn; then the ratios.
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

ossl=() sha=() zlib=() crc=() all=() catf=() spooled=() ossl512=() turn=() coreutils=()
for _ in 1 2 3 4 5; do
  ossl+=("$(ms openssl dgst -sha256 "$data")")
  sha+=("$(ms "$once" -k sha256 "$data")")
  zlib+=("$(ms "$once" -z "$data")")
  crc+=("$(ms "$once" -k crc32 "$data")")
  ossl512+=("$(ms openssl dgst -sha512 "$data")")
  coreutils+=("$(ms sha256sum "$data")")
  turn+=("$(ms "$once" -t 0 "$data")")
  all+=("$(ms "$once" "$data")")
  catf+=("$(ms cat_to_file)")
  spooled+=("$(ms spool_in)")
done
[ "$("$once" -k sha256 "$data" | cut -d' ' -f2)" = "$(openssl dgst -sha256 -r "$data" | cut -d' ' -f1)" ]
[ "$("$once" -k crc32 "$data" | cut -d' ' -f2)" = "$("$once" -z "$data")" ]
[ "$("$once" "$data" | sed -n 6p | cut -d' ' -f2)" = "$(openssl dgst -sha512 -r "$data" | cut -d' ' -f1)" ]
[ "$("$once" "$data" | md5sum)" = "$("$once" -t 0 "$data" | md5sum)" ]
[ "$(spool_in)" = 1073741824 ]
row() {  # row WHAT REFERENCE_MS OURS_MS
  awk -v w="$1" -v r="$2" -v o="$3" 'BEGIN { printf "| %s | %d | %d | %.2f |\n", w, r, o, o / r }'
}
echo "| 1 GiB, cached | reference ms | Morva ms | ratio |"
echo "|---|---|---|---|"
row "SHA-256 (openssl dgst -sha256)" "$(median "${ossl[@]}")" "$(median "${sha[@]}")"
row "CRC-32 (plain zlib loop)" "$(median "${zlib[@]}")" "$(median "${crc[@]}")"
row "all seven in turn, one thread (against openssl's SHA-512)" "$(median "${ossl512[@]}")" "$(median "${turn[@]}")"
row "all seven, a thread each (against openssl's SHA-512)" "$(median "${ossl512[@]}")" "$(median "${all[@]}")"
row "all seven, a thread each (against sha256sum)" "$(median "${coreutils[@]}")" "$(median "${all[@]}")"
row "standard input kept (cat > file)" "$(median "${catf[@]}")" "$(median "${spooled[@]}")"
