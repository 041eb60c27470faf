#!/usr/bin/env bash
# Too small a terminal gets a notice; grown back, the screen is whole again.
# A dialog up when the terminal shrinks is drawn again at the new size, and
# the keys typed next go to it.
source "$(dirname "$0")/lib.sh"

start_morva
wait_for "Esc to leave"
tmx resize-window -t e2e -x 60 -y 20
wait_for "Morva needs a terminal of at least 80 x 24; this one is 60 x"
tmx resize-window -t e2e -x 80 -y 25
wait_for "Esc to leave"
check "frame whole after growing back" [ "$(screen_text | sed -n 1p)" = "╔$(printf '═%.0s' $(seq 78))╗" ]
check "logo whole after growing back" grep -qF '▄▄ ▄▄ ▄▄ ▄▄' <<<"$(screen_text | sed -n 6p)"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"

head -c 5000 /dev/zero | tr '\0' 'q' >"$work/data.bin"
pane_cols=200 pane_rows=60 start_morva data.bin
wait_for "OffSet:"
tmx send-keys -t e2e M-g
wait_for "Go to Offset"
tmx resize-window -t e2e -x 80 -y 24
sleep 0.5
check "the dialog is drawn again at 80 x 24" grep -qF 'Go to Offset' <<<"$(screen_text | sed -n 12p)"
check "over the editor at that size" grep -qF 'F1-Help' <<<"$(screen_text | sed -n 23p)"
tmx send-keys -t e2e -l 4321
tmx send-keys -t e2e Enter
sleep 0.5
check "the typed offset went to the dialog" grep -qE 'OffSet: +4321( |$)' <<<"$(screen_text)"
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
check "terminal put back" terminal_is_back
finish
