#!/usr/bin/env bash
# The editor's search against grep -c, side by side on the same 1 GiB file
# in the page cache, a string placed at its end. Prints the medians of five
# runs each and their ratio. Usage: bench/search_vs_grep.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
file="/tmp/morva_search_bench.txt"
needle="MORVA-NEEDLE-4f9c2b7e"
if [ ! -f "$file" ] || [ "$(stat -c %s "$file")" -lt 1073741800 ]; then
  # Text lines of letters, like a large log, then the needle at the end.
  (set +o pipefail; base64 -w 76 /dev/urandom | tr -d '+/' | head -c 1073741800 >"$file")
  printf '\n%s\n' "$needle" >>"$file"
fi
cat "$file" >/dev/null  # into the page cache

median_ms() {  # median_ms COMMAND...: five timed runs
  local times=()
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

grep_ms=$(median_ms grep -c "$needle" "$file")
morva_ms=$(median_ms "$build/bench/search_once" "$file" "$needle")
echo "grep -c: ${grep_ms} ms, morva search: ${morva_ms} ms"
awk -v m="$morva_ms" -v g="$grep_ms" 'BEGIN { printf "ratio morva/grep: %.2f\n", m / g }'
