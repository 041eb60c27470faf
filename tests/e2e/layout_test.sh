#!/usr/bin/env bash
# The editor fills terminals of 80 x 24 and larger; below that no key acts;
# a terminal that cannot place its cursor is refused; the cursor comes back
# after every pop-up and prompt.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8  # the screen's rows are cut by characters

file="$work/letters.txt"
for i in $(seq 400); do printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'; done >"$file"  # 10400 bytes
cp "$file" "$work/original.txt"
size=10400

offset_shown() { grep -oE 'OffSet: +[0-9]+' <<<"$(screen_text)" | grep -oE '[0-9]+$'; }
# row_shows ROW FROM COUNT: the row shows the file's bytes FROM..FROM+COUNT-1
# just inside the frame
row_shows() {
  local line
  line="$(screen_text | sed -n "$1p")"
  [ "${line:1:$3}" = "$(dd if="$file" bs=1 skip="$2" count="$3" 2>/dev/null)" ]
}

# The terminal's cursor stands on the row of "File Name :", in its field.
form_cursor() {
  local row line label
  row="$(screen_text | grep -n "File Name :" | cut -d: -f1)"
  line="$(screen_text | sed -n "${row}p")"
  label="${line%%File Name :*}"
  [ "$(pane '#{cursor_y}')" = $((row - 1)) ] && [ "$(pane '#{cursor_x}')" -ge $((${#label} + 11)) ]
}

for size_case in 80x24 132x43; do
  pane_cols="${size_case%x*}"
  pane_rows="${size_case#*x}"
  lines=$((pane_rows - 6))
  width=$((pane_cols - 2))
  start_morva "$file"
  wait_for "OffSet:"
  check "$size_case: first line" row_shows 5 0 "$width"
  check "$size_case: last line" row_shows $((4 + lines)) $(((lines - 1) * width)) "$width"
  check "$size_case: key bar above the last row" \
    grep -q "F1-Help.*<Esc>-Exit ╝" <<<"$(screen_text | sed -n "$((pane_rows - 1))p")"
  check "$size_case: the terminal's cursor on the first byte" \
    [ "$(pane '#{cursor_x},#{cursor_y}')" = "1,4" ]
  tmx send-keys -t e2e NPage
  sleep 0.3
  check "$size_case: PgDn moves $lines lines" [ "$(offset_shown)" = $((lines * width)) ]
  tmx send-keys -t e2e C-NPage
  sleep 0.3
  check "$size_case: Ctrl-PgDn on the last byte" [ "$(offset_shown)" = $((size - 1)) ]
  tmx send-keys -t e2e Escape
  wait_for "File Name :"
  check "$size_case: the cursor in the name field of the form in the middle" form_cursor
  tmx send-keys -t e2e Escape
  wait_for "EXIT=0"
done
pane_cols=80
pane_rows=25

# Too small: the notice, and keys that would change the file act on nothing.
start_morva "$file"
wait_for "OffSet:"
tmx resize-window -t e2e -x 60 -y 20
wait_for "Morva needs a terminal of at least 80 x 24"
check "the notice fits the terminal" [ "$(screen_text | awk '{ if (length($0) > m) m = length($0) } END { print m }')" -le 60 ]
# As narrow as its longest word: the word still has a line of its own.
tmx resize-window -t e2e -x 8 -y 20
check "a word as wide as the terminal is shown" wait_for "terminal"
tmx send-keys -t e2e F3 x y NPage F3 Y
sleep 0.5
tmx resize-window -t e2e -x 80 -y 25
wait_for "OffSet:"
check "still VIEW mode" grep -q " VIEW " <<<"$(screen_text)"
check "still at the start" [ "$(offset_shown)" = 0 ]
tmx send-keys -t e2e Escape
check "no save question: nothing was typed" wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
check "the file is unchanged" cmp -s "$file" "$work/original.txt"

# Started with fewer rows than the notice needs: as many of its lines as fit,
# and nothing drawn past them.
pane_cols=8
pane_rows=3
start_morva "$file"
wait_for "Morva"
check "three rows: the notice's first three lines" \
  [ "$(screen_text | tr '\n' '|')" = "Morva|needs a|terminal|" ]
tmx resize-window -t e2e -x 80 -y 25
check "three rows, then grown: the editor" wait_for "OffSet:"
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
check "three rows, then grown: ends as it should" wait_for "EXIT=0"
pane_cols=80
pane_rows=25

# A terminal without cursor addressing is refused.
term=dumb
start_morva "$file"
wait_for "EXIT=1"
check "TERM=dumb refused with a reason" grep -q "cannot" <<<"$(screen_text)"

# The cursor is visible again after each pop-up and the save question: the
# terminal's own, or, where its colour cannot be set (screen's entry has no
# Cs and tmux does not say its colour), the byte under it drawn in reverse.
cursor_seen() {
  [ "$(pane '#{cursor_flag}')" = 1 ] ||
    tmx capture-pane -e -p -t e2e | sed -n '5,23p' | grep -qE $'\033\\[(47|48;5;7)m'
}
for term in tmux-256color screen-256color xterm-256color; do
  start_morva "$file"
  wait_for "OffSet:"
  for popup in F1 F2; do
    tmx send-keys -t e2e "$popup"
    sleep 0.3
    tmx send-keys -t e2e Escape
    sleep 0.4
    check "$term: cursor shown after $popup" cursor_seen
  done
  tmx send-keys -t e2e F3 q NPage
  wait_for "Save changes made to the file?"
  tmx send-keys -t e2e n
  sleep 0.3
  check "$term: cursor shown after the save question" cursor_seen
  tmx send-keys -t e2e F3 Escape
  wait_for "File Name :"
  tmx send-keys -t e2e Escape
  wait_for "EXIT=0"
done
term=tmux-256color
check "the file is still unchanged" cmp -s "$file" "$work/original.txt"
finish
