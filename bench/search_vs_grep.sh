#!/usr/bin/env bash
# The editor's search against grep and cat, side by side on 1 GiB files in
# the page cache. Prints the median of five runs of each and the ratios.
# Usage: bench/search_vs_grep.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
once="$build/bench/search_once"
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

median_ms() {  # median_ms COMMAND...: five timed runs
  local times=()
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}
cat_to_null() { cat "$1" >/dev/null; }

# pair_ms A... -- B...: five runs of each, taken in turn so that the
# machine's drift weighs on both alike; prints both medians.
pair_ms() {
  local a=() b=()
  while [ "$1" != -- ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  local ta=() tb=() start end
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N); "${a[@]}" >/dev/null || true; end=$(date +%s%N)
    ta+=($(((end - start) / 1000000)))
    start=$(date +%s%N); "${b[@]}" >/dev/null || true; end=$(date +%s%N)
    tb+=($(((end - start) / 1000000)))
  done
  echo "$(printf '%s\n' "${ta[@]}" | sort -n | sed -n 3p) $(printf '%s\n' "${tb[@]}" | sort -n | sed -n 3p)"
}

cat_ms=$(median_ms cat_to_null "$text")
read -r grep_ms exact_ms < <(pair_ms grep -F -c "$needle" "$text" -- "$once" "$text" "$needle")
read -r grep_i_ms fold_ms < <(pair_ms grep -F -i -c "$needle" "$text" -- "$once" -i "$text" "$needle")
absent="MORVA-ABSENT-91c3"
read -r forward_ms backward_ms < <(pair_ms "$once" "$text" "$absent" -- "$once" -b "$text" "$absent")
read -r cat_a_ms aab_ms < <(pair_ms cat_to_null "$letters" -- "$once" "$letters" aaaaaaaab)
aab_i_ms=$(median_ms "$once" -i "$letters" aaaaaaaab)
repeat_bytes=$("$once" -r 1000 "$near" hit | grep -oE '[0-9]+$')
# The needle as hex with wildcards (MORVA-NE?DLE with a nibble and a byte
# left open), as UTF-16LE (absent: the whole file is read), and counted.
read -r cat_h_ms hex_ms < <(pair_ms cat_to_null "$text" -- "$once" -x "$text" 4D4F5256412D4E45??4?4C45)
read -r cat_u_ms utf16_ms < <(pair_ms cat_to_null "$text" -- "$once" -u "$text" "$needle")
read -r grep_c_ms count_ms < <(pair_ms grep -F -c "$needle" "$text" -- "$once" -c "$text" "$needle")
[ "$("$once" -c "$text" "$needle")" = "1 matches" ]
# Replace all: M#VX by M#VY, then back, so that every run has 1000.
replace_there_and_back() {
  "$once" -R 4D235659 "$replaced" 'M#VX' | grep -qx '1000 replaced'
  "$once" -R 4D235658 "$replaced" 'M#VY' | grep -qx '1000 replaced'
}
replace_there_and_back
read -r cat_r_ms replace_ms < <(pair_ms cat_to_null "$replaced" -- replace_there_and_back)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-44s %8s %s\n' "case (1 GiB in the page cache)" "median" "ratios"
printf '%-44s %6s ms\n' "cat > /dev/null (text)" "$cat_ms"
printf '%-44s %6s ms\n' "grep -F -c" "$grep_ms"
printf '%-44s %6s ms\n' "grep -F -i -c" "$grep_i_ms"
printf '%-44s %6s ms  %s x grep -F -c, %s x cat\n' "morva, exact" "$exact_ms" \
  "$(ratio "$exact_ms" "$grep_ms")" "$(ratio "$exact_ms" "$cat_ms")"
printf '%-44s %6s ms  %s x grep -F -i -c, %s x exact, %s x cat\n' "morva, case folded" "$fold_ms" \
  "$(ratio "$fold_ms" "$grep_i_ms")" "$(ratio "$fold_ms" "$exact_ms")" "$(ratio "$fold_ms" "$cat_ms")"
printf '%-44s %6s ms\n' "morva, absent string, forward" "$forward_ms"
printf '%-44s %6s ms  %s x forward\n' "morva, absent string, backward" "$backward_ms" \
  "$(ratio "$backward_ms" "$forward_ms")"
printf '%-44s %6s ms\n' "cat > /dev/null (1 GiB of a)" "$cat_a_ms"
printf '%-44s %6s ms  %s x cat\n' "morva, aaaaaaaab in a's, exact" "$aab_ms" "$(ratio "$aab_ms" "$cat_a_ms")"
printf '%-44s %6s ms  %s x cat\n' "morva, aaaaaaaab in a's, folded" "$aab_i_ms" "$(ratio "$aab_i_ms" "$cat_a_ms")"
printf '%-44s %6s bytes\n' "bytes read per repeat (matches 50 bytes apart)" "$repeat_bytes"
printf '%-44s %6s ms  %s x cat (%s ms)\n' "morva, hex with ?? and 4?" "$hex_ms" "$(ratio "$hex_ms" "$cat_h_ms")" "$cat_h_ms"
printf '%-44s %6s ms  %s x cat (%s ms)\n' "morva, UTF-16LE, absent" "$utf16_ms" "$(ratio "$utf16_ms" "$cat_u_ms")" "$cat_u_ms"
printf '%-44s %6s ms  %s x cat (%s ms)\n' "morva, replace all (1000 of 4 bytes), each" \
  "$((replace_ms / 2))" "$(ratio "$((replace_ms / 2))" "$cat_r_ms")" "$cat_r_ms"
printf '%-44s %6s ms  %s x grep -F -c (%s ms), %s x cat\n' "morva, count (Alt-N)" "$count_ms" \
  "$(ratio "$count_ms" "$grep_c_ms")" "$grep_c_ms" "$(ratio "$count_ms" "$cat_ms")"
