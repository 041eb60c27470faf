#!/usr/bin/env bash
# The scans behind the file map and the strings list against cat, side by
# side: a GiB in the page cache (random bytes, text, zeros and small
# integers, a quarter each), its exact map in 1520 slices (80 x 25) timed in
# turn with `cat FILE >/dev/null`, then the first picture from samples and
# the first 25 strings; last, the first picture of a sparse file of 2 TiB
# (32 pieces of a MiB of random bytes, 64 GiB apart, holes between), which
# must come within 100 ms. Prints the medians of RUNS runs (11 by default)
# and the ratio to cat.
# Usage: [RUNS=N] bench/map_vs_cat.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
once="$build/bench/map_once"
file="/tmp/morva_map_bench.bin"
runs="${RUNS:-11}"
quarter=$((256 << 20))
if [ ! -f "$file" ] || [ "$(stat -c %s "$file")" -ne $((4 * quarter)) ]; then
  {
    head -c $quarter /dev/urandom
    { yes 'The quick brown fox jumps over the lazy dog, and the map shows text.' || true; } |
      head -c $quarter
    head -c $quarter /dev/zero
    python3 -c "
import random, sys
n = $quarter // 4
table = bytes(b % 100 for b in range(256))
out = bytearray(4 * n)
out[0::4] = random.Random(1).randbytes(n).translate(table)
sys.stdout.buffer.write(out)"
  } >"$file"
fi
cat "$file" >/dev/null  # into the page cache
sparse="/tmp/morva_map_sparse_2t.bin"
if [ ! -f "$sparse" ]; then
  truncate -s 2T "$sparse"
  for k in $(seq 0 31); do
    head -c $((1 << 20)) /dev/urandom |
      dd of="$sparse" bs=1M seek=$((k * 65536)) conv=notrunc status=none
  done
fi

ms() {  # ms COMMAND...: one timed run, in milliseconds (fractional)
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) / 1e6 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat_t=() map_t=() alone_t=() sample_t=() strings_t=() sparse_t=()
for _ in $(seq "$runs"); do  # in turn, so that drift weighs on all alike
  cat_t+=("$(ms cat "$file")")
  map_t+=("$(ms "$once" exact "$file")")
  alone_t+=("$(ms "$once" exact "$file" 1520 0)")
  sample_t+=("$(ms "$once" sample "$file")")
  strings_t+=("$(ms "$once" strings "$file")")
  sparse_t+=("$(ms "$once" sample "$sparse")")
done
c=$(median "${cat_t[@]}")
m=$(median "${map_t[@]}")
a=$(median "${alone_t[@]}")
echo "1 GiB, cached, medians of $runs, each with its process:"
echo "  cat $c ms"
awk -v c="$c" -v m="$m" -v a="$a" 'BEGIN {
  printf "  exact map, threads as the cores allow: %s ms, %.2f x cat\n", m, m / c
  printf "  exact map, no thread: %s ms, %.2f x cat\n", a, a / c }'
echo "  first picture (samples): $(median "${sample_t[@]}") ms"
echo "  first 25 strings: $(median "${strings_t[@]}") ms"
echo "  first picture of 2 TiB, sparse: $(median "${sparse_t[@]}") ms"
echo "the scans alone (no process start):"
echo "  $("$once" exact "$file")"
echo "  $("$once" sample "$file")"
echo "  $("$once" strings "$file")"
echo "  $("$once" sample "$sparse")"
