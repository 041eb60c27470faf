#!/usr/bin/env bash
# The terminal as an earlier program may leave it (insert mode on, G0 set to
# the line set, origin mode with a scroll region): Morva draws its screens
# as text all the same. And a terminal whose cursor colour cannot be put
# back is never sent one.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

file="$work/data.bin"
printf 'hello, terminal. %.0s' $(seq 40) >"$file"

header_is_text() {
  local row3
  row3="$(screen_text | sed -n 3p)"
  grep -qF 'Column:  4   Line:      2   OffSet:      81' <<<"$row3"
}
frame_on_top() { screen_text | head -n 1 | grep -q '^╔═'; }

for t in screen vt100 xterm-256color; do
  term="$t"
  for leftover in '\e[4h' '\e(0' '\e[5;10r\e[?6h'; do
    run_before="printf '$leftover';"
    start_morva "$file"
    wait_for "hello, terminal"
    tmx send-keys -t e2e Right Right Right Down
    sleep 0.4
    check "$t after $leftover: the frame from the top row" frame_on_top
    check "$t after $leftover: the header is text" header_is_text
    tmx send-keys -t e2e Escape
    wait_for "File Name :"
    tmx send-keys -t e2e Escape
    wait_for "EXIT="
    check "$t after $leftover: terminal put back" terminal_is_back
  done
done
run_before=""

# ansi: a last column that wraps at once and no way to hide the cursor.
# The last cell is drawn all the same (a message of exactly 80 characters
# keeps its last one), and while a pop-up without a field is up the cursor
# waits on the status line's last cell.
term=ansi
missing="$(printf 'm%.0s' $(seq 30))"
start_morva "$missing"
wait_for "Cannot open the file"
check "ansi: the status line's last cell is drawn" \
  bash -c "tmux -L $socket capture-pane -p -t e2e | sed -n 25p | grep -q 'directory)\$'"
check "ansi: nothing scrolled" frame_on_top
tmx send-keys -t e2e Escape
wait_for "EXIT="
term=vt100
start_morva "$file"
wait_for "hello, terminal"
tmx send-keys -t e2e F1
wait_for "Pulls up this help menu"
sleep 0.3
check "vt100: with the help up the cursor waits at the last cell" \
  [ "$(pane '#{cursor_x},#{cursor_y}')" = "79,24" ]
tmx send-keys -t e2e Escape
sleep 0.3
check "vt100: and comes back to its byte" [ "$(pane '#{cursor_x},#{cursor_y}')" = "1,4" ]
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT="

# urxvt and st take OSC 12 but not OSC 112; under tmux, which keeps its
# cursor colour to itself, neither TERM may get a colour change at all.
for t in rxvt-unicode-256color st-256color; do
  term="$t"
  raw_out="$work/raw.out"
  start_morva "$file"
  wait_for "hello, terminal"
  tmx send-keys -t e2e Right
  sleep 0.3
  # The cursor's byte, e, is drawn in reverse (black on white); the one it
  # left is not.
  reversed_e=$'║h(\033\\[[0-9;]*m)*\033\\[(47|48;5;7)me'
  check "$t: the cursor's byte is drawn in reverse" \
    bash -c "tmux -L $socket capture-pane -e -p -t e2e | sed -n 5p | grep -qE $(printf '%q' "$reversed_e")"
  # The terminal's own block would cover that in the profile's colour.
  check "$t: the terminal's cursor hidden on the byte area" [ "$(pane '#{cursor_flag}')" = 0 ]
  tmx send-keys -t e2e Escape
  wait_for "File Name :"
  sleep 0.3
  check "$t: and shown in the form's field" [ "$(pane '#{cursor_flag}')" = 1 ]
  tmx send-keys -t e2e Escape
  wait_for "EXIT="
  sleep 0.3
  check "$t: the cursor's colour was asked once" \
    bash -c "[ \$(grep -aoF $(printf '%q' $'\033]12;?') $(printf '%q' "$raw_out") | wc -l) = 1 ]"
  check "$t: no colour set, since none can be put back" \
    bash -c "! grep -aqE $(printf '%q' $'\033\\]12;[^?]') $(printf '%q' "$raw_out")"
  check "$t: terminal put back" terminal_is_back
  raw_out=""
done
finish
