#!/usr/bin/env bash
# The scan past a run (Ctrl-Right, Ctrl-Left) against cat, side by side: a
# GiB of zeros written out (in the page cache) and a Q after it, scanned
# from the first zero on and from the last one back; then a terabyte hole
# with a byte at each end, crossed both ways. Prints the medians of five
# runs and the ratios.
# Usage: bench/skip_vs_cat.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
once="$build/bench/skip_once"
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

source "$(dirname "$0")/timing.sh"

cat_t=() skip_t=() back_t=() hole_t=() hole_back_t=()
for _ in 1 2 3 4 5; do  # in turn, so that drift weighs on all alike
  cat_t+=("$(ms cat "$zeros")")
  skip_t+=("$(ms "$once" "$zeros")")
  back_t+=("$(ms "$once" -b "$zeros" 1073741823)")
  hole_t+=("$(ms "$once" "$sparse" 1)")
  hole_back_t+=("$(ms "$once" -b "$sparse" 1099511627774)")
done
cat_ms=$(median "${cat_t[@]}")
skip_ms=$(median "${skip_t[@]}")
back_ms=$(median "${back_t[@]}")
echo "1 GiB of zeros, cached: cat ${cat_ms} ms, forward ${skip_ms} ms, backward ${back_ms} ms"
awk -v c="$cat_ms" -v f="$skip_ms" -v b="$back_ms" \
  'BEGIN { printf "ratio to cat: forward %.2f, backward %.2f\n", f / c, b / c }'
echo "1 TiB hole: forward $(median "${hole_t[@]}") ms, backward $(median "${hole_back_t[@]}") ms" \
  "with the process; the scan alone: found $("$once" "$sparse" 1), $("$once" -b "$sparse" 1099511627774)"
rm -f "$sparse"
