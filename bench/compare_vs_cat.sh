#!/usr/bin/env bash
# The scan for the next difference of two files and the count of every
# difference against cat and cmp, side by side: two GiB files in the page
# cache that differ only in their last byte. The scan and the count with
# threads as the cores allow and with none; medians of RUNS runs (11 by
# default), the commands in turn; then the ratios to cat.
# Usage: [RUNS=N] bench/compare_vs_cat.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
once="$build/bench/compare_once"
runs="${RUNS:-11}"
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
[ "$("$once" "$a" "$b")" = 1073741823 ]
[ "$("$once" -t 0 "$a" "$b")" = 1073741823 ]
[ "$("$once" -c "$a" "$b")" = "1 bytes in 1 runs" ]

ms() {  # ms COMMAND...: one timed run, in milliseconds (fractional)
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) / 1e6 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat_t=() scan_t=() alone_t=() cmp_t=() count_t=() count_alone_t=()
for _ in $(seq "$runs"); do  # in turn, so that drift weighs on all alike
  cat_t+=("$(ms cat "$a" "$b")")
  scan_t+=("$(ms "$once" "$a" "$b")")
  alone_t+=("$(ms "$once" -t 0 "$a" "$b")")
  cmp_t+=("$(ms cmp "$a" "$b" || true)")
  count_t+=("$(ms "$once" -c "$a" "$b")")
  count_alone_t+=("$(ms "$once" -t 0 -c "$a" "$b")")
done
c=$(median "${cat_t[@]}")
echo "two 1 GiB files, cached, differing in the last byte; medians of $runs, each with its process:"
awk -v c="$c" -v s="$(median "${scan_t[@]}")" -v a="$(median "${alone_t[@]}")" \
  -v m="$(median "${cmp_t[@]}")" -v n="$(median "${count_t[@]}")" \
  -v k="$(median "${count_alone_t[@]}")" 'BEGIN {
  printf "  cat A B %s ms\n", c
  printf "  the next difference, threads as the cores allow: %s ms, %.2f x cat\n", s, s / c
  printf "  the next difference, no thread: %s ms, %.2f x cat\n", a, a / c
  printf "  the count, threads as the cores allow: %s ms, %.2f x cat\n", n, n / c
  printf "  the count, no thread: %s ms, %.2f x cat\n", k, k / c
  printf "  cmp: %s ms, %.2f x cat\n", m, m / c }'
# Alt-L where nothing lines up: the whole 128 KiB around is searched; the
# time of one, of 100 in turn.
echo "line up, nowhere within 64 KiB: $("$once" -l 536870912 "$a" "$b" | cut -d' ' -f2-)"
