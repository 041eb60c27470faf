#!/usr/bin/env bash
# Too small a terminal gets a notice; grown back, the screen is whole again.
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
check "terminal put back" terminal_is_back
finish
