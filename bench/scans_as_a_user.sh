#!/usr/bin/env bash
# The long work of each scan as a user meets it, from the key to the result
# drawn, the real program in a pty (key_to_result), beside the scan alone
# (the *_once programs) and the reference each is held to, on the cached
# files of compare_vs_cat.sh, skip_vs_cat.sh and checksums_vs_tools.sh (run
# them first: they make the files). Medians of five runs, in turn.
# Usage: bench/scans_as_a_user.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
morva="$build/morva"
key="$build/bench/key_to_result"
a=/tmp/morva_compare_bench_a.bin b=/tmp/morva_compare_bench_b.bin
zeros=/tmp/morva_skip_bench_zeros.bin sums=/tmp/morva_checksum_bench.bin
for f in "$a" "$b" "$zeros" "$sums"; do
  [ -f "$f" ] || { echo "no $f: run the other scripts first" >&2; exit 2; }
  cat "$f" >/dev/null
done
source "$(dirname "$0")/timing.sh"

cat_ab=() cat_z=() sha512=() next=() next_alone=() count=() count_alone=() skip=() skip_alone=()
sums_key=() sums_alone=()
for _ in 1 2 3 4 5; do
  cat_ab+=("$(ms cat "$a" "$b")")
  next+=("$("$key" "$morva" ctrl-down 1073741823 "$a" "$b")")
  next_alone+=("$(ms "$build/bench/compare_once" "$a" "$b")")
  count+=("$("$key" "$morva" f9 "1 byte differs" "$a" "$b")")
  count_alone+=("$(ms "$build/bench/compare_once" -c "$a" "$b")")
  cat_z+=("$(ms cat "$zeros")")
  skip+=("$("$key" "$morva" ctrl-right 1073741824 "$zeros")")
  skip_alone+=("$(ms "$build/bench/skip_once" "$zeros")")
  sha512+=("$(ms openssl dgst -sha512 "$sums")")
  sums_key+=("$("$key" "$morva" alt-d XXH3-64 "$sums")")
  sums_alone+=("$(ms "$build/bench/checksum_once" "$sums")")
done
row() {  # row WHAT REFERENCE KEY_MS ALONE_MS REFERENCE_MS
  awk -v w="$1" -v r="$2" -v k="$3" -v s="$4" -v c="$5" \
    'BEGIN { printf "| %s | %s %d | %d (%.2f) | %d (%.2f) |\n", w, r, c, k, k / c, s, s / c }'
}
echo "| 1 GiB, cached | reference ms | key to result ms (ratio) | the scan alone ms (ratio) |"
echo "|---|---|---|---|"
row "next difference, the last byte differs" "cat A B" "$(median "${next[@]}")" \
  "$(median "${next_alone[@]}")" "$(median "${cat_ab[@]}")"
row "every difference counted (F9)" "cat A B" "$(median "${count[@]}")" \
  "$(median "${count_alone[@]}")" "$(median "${cat_ab[@]}")"
row "past a GiB of zeros (Ctrl-Right)" "cat" "$(median "${skip[@]}")" \
  "$(median "${skip_alone[@]}")" "$(median "${cat_z[@]}")"
row "the seven checksums (Alt-D)" "openssl dgst -sha512" "$(median "${sums_key[@]}")" \
  "$(median "${sums_alone[@]}")" "$(median "${sha512[@]}")"
