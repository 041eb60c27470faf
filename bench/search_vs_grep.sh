#!/usr/bin/env bash
# The editor's search against grep and cat, side by side on 1 GiB files in
# the page cache. Prints the median of RUNS runs of each (11 unless set in
# the environment) and the ratios.
# WIDTH=32 (or 16) limits the matcher's compares to that many bytes, as on
# a processor without the wider ones.
# Usage: [WIDTH=N] [RUNS=N] bench/search_vs_grep.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
search_once="$build/bench/search_once"
once() { "$search_once" ${WIDTH:+-w "$WIDTH"} "$@"; }
text="/tmp/morva_search_bench.txt"
letters="/tmp/morva_search_bench_a.txt"
near="/tmp/morva_search_bench_near.txt"
needle="MORVA-NEEDLE-4f9c2b7e"
export LC_ALL=C
if [ ! -f "$text" ] || [ "$(stat -c %s "$text")" -lt 1073741800 ]; then
  # Text lines of letters, like a large log, then the needle at the end.
  (set +o pipefail; base64 -w 76 /dev/urandom | tr -d '+/' | head -c 1073741800 >"$text")
  printf '\n%s\n' "$needle" >>"$text"
fi
if [ ! -f "$letters" ]; then
  # 1 GiB of one letter, and the string of that letter and another at the end.
  (set +o pipefail; head -c 1073741824 /dev/zero | tr '\0' 'a' >"$letters")
  printf 'aaaaaaaab' >>"$letters"
fi
replaced="/tmp/morva_search_bench_replace.txt"
if [ ! -f "$replaced" ]; then
  # The text with M#VX (no # in the text) at 1000 places, a MiB apart.
  cp "$text" "$replaced"
  for i in $(seq 0 999); do
    printf 'M#VX' | dd of="$replaced" bs=1 seek=$((i * 1048576 + 500)) conv=notrunc status=none
  done
fi
if [ ! -f "$near" ]; then
  # A string every 50 bytes or so, for repeated searches.
  for i in $(seq 3000); do printf 'line %05d ....................................hit\n' "$i"; done >"$near"
fi
cat "$text" "$letters" "$replaced" >/dev/null  # into the page cache

runs="${RUNS:-11}"
middle=$(((runs + 1) / 2))
median_ms() {  # median_ms COMMAND...: timed runs
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "${middle}p"
}
cat_to_null() { cat "$1" >/dev/null; }

# turns_ms A... -- B... [-- C...]: the runs of each command, taken in turn
# so that the machine's drift weighs on all alike; prints their medians.
turns_ms() {
  local commands=() current=""
  for word in "$@"; do
    if [ "$word" = -- ]; then
      commands+=("$current")
      current=""
    else
      current+=" $(printf '%q' "$word")"
    fi
  done
  commands+=("$current")
  local -a times
  local start end i
  for _ in $(seq "$runs"); do
    for i in "${!commands[@]}"; do
      start=$(date +%s%N)
      eval "${commands[$i]}" >/dev/null || true
      end=$(date +%s%N)
      times[i]+=" $(((end - start) / 1000000))"
    done
  done
  local medians=()
  for i in "${!commands[@]}"; do
    # shellcheck disable=SC2086 # one word a time
    medians+=("$(printf '%s\n' ${times[i]} | sort -n | sed -n "${middle}p")")
  done
  echo "${medians[*]}"
}

# Each case runs in turn with cat of its file, its ratio against that cat.
read -r cat_ms grep_ms exact_ms < <(turns_ms cat_to_null "$text" -- grep -F -c "$needle" "$text" -- once "$text" "$needle")
read -r cat_f_ms grep_i_ms fold_ms < <(turns_ms cat_to_null "$text" -- grep -F -i -c "$needle" "$text" -- once -i "$text" "$needle")
absent="MORVA-ABSENT-91c3"
read -r cat_b_ms forward_ms backward_ms < <(turns_ms cat_to_null "$text" -- once "$text" "$absent" -- once -b "$text" "$absent")
read -r cat_a_ms aab_ms aab_i_ms < <(turns_ms cat_to_null "$letters" -- once "$letters" aaaaaaaab -- once -i "$letters" aaaaaaaab)
repeat_bytes=$(once -r 1000 "$near" hit | grep -oE '[0-9]+$')
# The needle as hex with wildcards (MORVA-NE?DLE with a nibble and a byte
# left open), as UTF-16LE (absent: the whole file is read), and counted.
read -r cat_h_ms hex_ms < <(turns_ms cat_to_null "$text" -- once -x "$text" 4D4F5256412D4E45??4?4C45)
read -r cat_u_ms utf16_ms < <(turns_ms cat_to_null "$text" -- once -u "$text" "$needle")
read -r cat_c_ms grep_c_ms count_ms < <(turns_ms cat_to_null "$text" -- grep -F -c "$needle" "$text" -- once -c "$text" "$needle")
[ "$(once -c "$text" "$needle")" = "1 matches" ]
# Replace all: M#VX by M#VY, then back, so that every run has 1000.
replace_there_and_back() {
  once -R 4D235659 "$replaced" 'M#VX' | grep -qx '1000 replaced'
  once -R 4D235658 "$replaced" 'M#VY' | grep -qx '1000 replaced'
}
replace_there_and_back
read -r cat_r_ms replace_ms < <(turns_ms cat_to_null "$replaced" -- replace_there_and_back)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() {  # row CASE MS CAT_MS [MORE]: the case, its median, x its cat
  printf '%-44s %6s ms  %s x cat (%s ms)%s\n' "$1" "$2" "$(ratio "$2" "$3")" "$3" "${4:-}"
}
printf '%-44s %8s %s\n' "case (1 GiB in the page cache)" "median" "ratios"
printf '%-44s %6s ms\n' "cat > /dev/null (text)" "$cat_ms"
printf '%-44s %6s ms\n' "grep -F -c" "$grep_ms"
printf '%-44s %6s ms\n' "grep -F -i -c" "$grep_i_ms"
row "morva, exact" "$exact_ms" "$cat_ms" ", $(ratio "$exact_ms" "$grep_ms") x grep -F -c"
row "morva, case folded" "$fold_ms" "$cat_f_ms" ", $(ratio "$fold_ms" "$grep_i_ms") x grep -F -i -c"
row "morva, absent string, forward" "$forward_ms" "$cat_b_ms"
row "morva, absent string, backward" "$backward_ms" "$cat_b_ms" ", $(ratio "$backward_ms" "$forward_ms") x forward"
row "morva, aaaaaaaab in 1 GiB of a, exact" "$aab_ms" "$cat_a_ms"
row "morva, aaaaaaaab in 1 GiB of a, folded" "$aab_i_ms" "$cat_a_ms"
printf '%-44s %6s bytes\n' "bytes read per repeat (matches 50 bytes apart)" "$repeat_bytes"
row "morva, hex with ?? and 4?" "$hex_ms" "$cat_h_ms"
row "morva, UTF-16LE, absent" "$utf16_ms" "$cat_u_ms"
row "morva, count (Alt-N)" "$count_ms" "$cat_c_ms" ", $(ratio "$count_ms" "$grep_c_ms") x grep -F -c ($grep_c_ms ms)"
row "morva, replace all (1000 of 4 bytes), each" "$((replace_ms / 2))" "$cat_r_ms"
