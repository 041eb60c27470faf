#!/usr/bin/env bash
# The scan past a run (Ctrl-Right, Ctrl-Left) against cat, side by side: a
# GiB of zeros written out (in the page cache) and a Q after it, scanned
# from the first zero on and from the last one back, with threads as the
# cores allow and with none; then a terabyte hole with a byte at each end,
# crossed both ways. Prints the medians of RUNS runs (11 by default) and
# the ratios to cat.
# Usage: [RUNS=N] bench/skip_vs_cat.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
once="$build/bench/skip_once"
runs="${RUNS:-11}"
zeros="/tmp/morva_skip_bench_zeros.bin"
sparse="/tmp/morva_skip_bench_sparse.bin"
if [ ! -f "$zeros" ] || [ "$(stat -c %s "$zeros")" -ne 1073741825 ]; then
  head -c 1073741824 /dev/zero >"$zeros"
  printf 'Q' >>"$zeros"
fi
rm -f "$sparse"
printf 'A' >"$sparse"
truncate -s 1T "$sparse"
printf 'B' | dd of="$sparse" bs=1 seek=$(((1 << 40) - 1)) conv=notrunc status=none
cat "$zeros" >/dev/null  # into the page cache
[ "$("$once" "$zeros" | cut -d' ' -f1)" = 1073741824 ]
[ "$("$once" -b "$zeros" 1073741823 | cut -d' ' -f1)" = -1 ]

ms() {  # ms COMMAND...: one timed run, in milliseconds (fractional)
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) / 1e6 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat_t=() skip_t=() back_t=() skip0_t=() back0_t=() hole_t=() hole_back_t=()
for _ in $(seq "$runs"); do  # in turn, so that drift weighs on all alike
  cat_t+=("$(ms cat "$zeros")")
  skip_t+=("$(ms "$once" "$zeros")")
  back_t+=("$(ms "$once" -b "$zeros" 1073741823)")
  skip0_t+=("$(ms "$once" -t 0 "$zeros")")
  back0_t+=("$(ms "$once" -t 0 -b "$zeros" 1073741823)")
  hole_t+=("$(ms "$once" "$sparse" 1)")
  hole_back_t+=("$(ms "$once" -b "$sparse" 1099511627774)")
done
c=$(median "${cat_t[@]}")
echo "1 GiB of zeros, cached; medians of $runs, each with its process:"
awk -v c="$c" -v f="$(median "${skip_t[@]}")" -v b="$(median "${back_t[@]}")" \
  -v f0="$(median "${skip0_t[@]}")" -v b0="$(median "${back0_t[@]}")" 'BEGIN {
  printf "  cat %s ms\n", c
  printf "  forward, threads as the cores allow: %s ms, %.2f x cat\n", f, f / c
  printf "  backward, threads as the cores allow: %s ms, %.2f x cat\n", b, b / c
  printf "  forward, no thread: %s ms, %.2f x cat\n", f0, f0 / c
  printf "  backward, no thread: %s ms, %.2f x cat\n", b0, b0 / c }'
echo "1 TiB hole: forward $(median "${hole_t[@]}") ms, backward $(median "${hole_back_t[@]}") ms" \
  "with the process; the scan alone: found $("$once" "$sparse" 1), $("$once" -b "$sparse" 1099511627774)"
rm -f "$sparse"
