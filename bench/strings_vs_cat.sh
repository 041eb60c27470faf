#!/usr/bin/env bash
# The strings list read from start to end (what its End reads) against cat
# and GNU strings, side by side: a GiB in the page cache (random bytes, a
# line of text over and over, the same text as UTF-16LE, zeros and small
# integers), each run timed in turn with `cat FILE >/dev/null`, `strings -a
# -t d -n 6 FILE` (ASCII, as the list's ASCII rows) and `strings -a -t d -n
# 6 -e l FILE` (UTF-16LE, its other rows). Prints the medians of RUNS runs
# (11 by default), the ratios, and the counts of both against strings'.
# Usage: [RUNS=N] bench/strings_vs_cat.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
once="$build/bench/strings_once"
file="/tmp/morva_strings_bench.bin"
runs="${RUNS:-11}"
quarter=$((256 << 20))
export LC_ALL=C
if [ ! -f "$file" ] || [ "$(stat -c %s "$file")" -ne $((4 * quarter)) ]; then
  line='The quick brown fox jumps over the lazy dog, and the list shows text.'
  {
    head -c $quarter /dev/urandom
    { yes "$line" || true; } | head -c $quarter
    { yes "$line" || true; } | head -c $((quarter / 2)) | iconv -f ASCII -t UTF-16LE
    head -c $((quarter / 2)) /dev/zero
    python3 -c "
import random, sys
n = $quarter // 8
table = bytes(b % 100 for b in range(256))
out = bytearray(4 * n)
out[0::4] = random.Random(1).randbytes(n).translate(table)
sys.stdout.buffer.write(out)"
  } | head -c $((4 * quarter)) >"$file"
fi
cat "$file" >/dev/null  # into the page cache

ms() {  # ms COMMAND...: one timed run, in milliseconds (fractional)
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) / 1e6 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat_t=() list_t=() gnu_t=() wide_t=()
for _ in $(seq "$runs"); do  # in turn, so that drift weighs on all alike
  cat_t+=("$(ms cat "$file")")
  list_t+=("$(ms "$once" "$file")")
  gnu_t+=("$(ms strings -a -t d -n 6 "$file")")
  wide_t+=("$(ms strings -a -t d -n 6 -e l "$file")")
done
c=$(median "${cat_t[@]}")
l=$(median "${list_t[@]}")
g=$(median "${gnu_t[@]}")
w=$(median "${wide_t[@]}")
echo "1 GiB, cached, medians of $runs, each with its process:"
awk -v c="$c" -v l="$l" -v g="$g" -v w="$w" 'BEGIN {
  printf "  cat: %s ms\n", c
  printf "  the list to the end, both forms: %s ms, %.2f x cat, %.2f x strings (ASCII)\n", l, l / c, l / g
  printf "  strings -a -t d -n 6: %s ms, %.2f x cat\n", g, g / c
  printf "  strings -a -t d -n 6 -e l: %s ms, %.2f x cat\n", w, w / c
  printf "  both strings runs: %.1f ms, the list %.2f x them\n", g + w, l / (g + w) }'
echo "the scan alone (no process start): $("$once" "$file")"
echo "strings counts: $(strings -a -n 6 "$file" | wc -l) ASCII, $(strings -a -n 6 -e l "$file" | wc -l) UTF-16LE"
