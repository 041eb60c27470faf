#!/usr/bin/env bash
# The scan for the next difference of two files against cat and cmp, side by
# side: two GiB files in the page cache that differ only in their last
# byte. Medians of five runs, the commands in turn; then the ratios.
# Usage: bench/compare_vs_cat.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
once="$build/bench/compare_once"
a="/tmp/morva_compare_bench_a.bin"
b="/tmp/morva_compare_bench_b.bin"
if [ ! -f "$a" ] || [ "$(stat -c %s "$a")" -ne 1073741824 ]; then
  head -c 1073741824 /dev/urandom >"$a"
fi
if [ ! -f "$b" ] || [ "$(stat -c %s "$b")" -ne 1073741824 ]; then
  cp "$a" "$b"
  # The last byte made one more than A's.
  last=$(tail -c 1 "$a" | od -An -tu1 | tr -d ' ')
  printf "\\x$(printf %02x $(((last + 1) % 256)))" | dd of="$b" bs=1 seek=1073741823 conv=notrunc status=none
fi
cat "$a" "$b" >/dev/null  # into the page cache
source "$(dirname "$0")/timing.sh"
[ "$("$once" "$a" "$b")" = 1073741823 ]

cat_t=() scan_t=() cmp_t=() count_t=()
for _ in 1 2 3 4 5; do
  cat_t+=("$(ms cat "$a" "$b")")
  scan_t+=("$(ms "$once" "$a" "$b")")
  cmp_t+=("$(ms cmp "$a" "$b" || true)")
  count_t+=("$(ms "$once" -c "$a" "$b")")
done
cat_ms=$(median "${cat_t[@]}") scan_ms=$(median "${scan_t[@]}") cmp_ms=$(median "${cmp_t[@]}")
count_ms=$(median "${count_t[@]}")
echo "two 1 GiB files, cached, differing in the last byte:"
echo "cat A B: ${cat_ms} ms; the scan: ${scan_ms} ms; cmp: ${cmp_ms} ms; the count: ${count_ms} ms"
awk -v c="$cat_ms" -v s="$scan_ms" -v m="$cmp_ms" -v n="$count_ms" \
  'BEGIN { printf "ratio to cat: the scan %.2f, cmp %.2f, the count %.2f\n", s / c, m / c, n / c }'
# Alt-L where nothing lines up: the whole 128 KiB around is searched; the
# time of one, of 100 in turn.
echo "line up, nowhere within 64 KiB: $("$once" -l 536870912 "$a" "$b" | cut -d' ' -f2-)"
