#!/usr/bin/env bash
# The journaled writes against their references, side by side: a fill of
# 256 MiB of a cached file as the editor's plain fill writes it (MiB writes
# and one fdatasync) and through the journal (journal_fill_once, the two in
# turn); then the replace of all 1000 matches in a cached GiB through the
# journal, in turn with `cat` of the file and the count of the same matches
# (the replace's scan alone). Prints the medians of RUNS runs (11 unless
# set; the fill's rounds too) and the ratios.
# Usage: [RUNS=N] [BATCH_MIB=N] bench/journal_vs_cat.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
runs="${RUNS:-11}"
middle=$(((runs + 1) / 2))
export LC_ALL=C
replaced="/tmp/morva_search_bench_replace.txt"
if [ ! -f "$replaced" ]; then
  # Text lines of letters, M#VX (no # in the text) at 1000 places a MiB
  # apart: the replace file of search_vs_grep.sh.
  (set +o pipefail; base64 -w 76 /dev/urandom | tr -d '+/' | head -c 1073741824 >"$replaced")
  for i in $(seq 0 999); do
    printf 'M#VX' | dd of="$replaced" bs=1 seek=$((i * 1048576 + 500)) conv=notrunc status=none
  done
fi
once="$build/bench/search_once"
cat "$replaced" >/dev/null  # into the page cache

fill=$("$build/bench/journal_fill_once" 256 "$runs" /tmp/morva_journal_bench ${BATCH_MIB:-} | tail -1)

cat_to_null() { cat "$1" >/dev/null; }
count() { "$once" -c "$replaced" 'M#VX' | grep -qx '1000 matches'; }
# M#VX by M#VY, then back, so that every run has 1000.
replace_there() { "$once" -R 4D235659 "$replaced" 'M#VX' | grep -qx '1000 replaced'; }
replace_back() { "$once" -R 4D235658 "$replaced" 'M#VY' | grep -qx '1000 replaced'; }
# A run cut short may have left the file replaced.
"$once" -c "$replaced" 'M#VY' | grep -qx '1000 matches' && replace_back
replace_there
replace_back
commands=(cat_to_null count replace_there replace_back)
declare -a times
for _ in $(seq "$runs"); do
  for i in "${!commands[@]}"; do
    start=$(date +%s%N)
    if [ "$i" -eq 0 ]; then cat_to_null "$replaced"; else "${commands[$i]}"; fi
    end=$(date +%s%N)
    times[i]+=" $(((end - start) / 1000000))"
  done
done
medians=()
for i in "${!commands[@]}"; do
  # shellcheck disable=SC2086 # one word a time
  medians+=("$(printf '%s\n' ${times[i]} | sort -n | sed -n "${middle}p")")
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "fill, $fill"
printf '%-40s %6s ms  (%s)\n' "cat > /dev/null (1 GiB)" "${medians[0]}" "${times[0]# }"
for i in 1 2 3; do
  printf '%-40s %6s ms  %s x cat  (%s)\n' "${commands[$i]//_/ }" "${medians[$i]}" \
    "$(ratio "${medians[$i]}" "${medians[0]}")" "${times[$i]# }"
done
