#!/usr/bin/env bash
# The title screen in a real terminal, and Esc leaving a clean one.
source "$(dirname "$0")/lib.sh"

band=$(printf '▄%.0s' $(seq 67))
start_morva
wait_for "Esc to leave"
screen="$(screen_text)"
row() { sed -n "${1}p" <<<"$screen"; }

check "frame top is a double line" [ "$(row 1)" = "╔$(printf '═%.0s' $(seq 78))╗" ]
check "frame bottom is a double line" [ "$(row 24)" = "╚$(printf '═%.0s' $(seq 78))╝" ]
for r in 2 3 9 10; do
  check "band of 67 half blocks on row $r from column 7" [ "$(row "$r")" = "║     $band      ║" ]
done
check "logo rows carry the letters" grep -q '▄▄ ▄▄ ▄▄ ▄▄' <<<"$(row 6)"
check "side frame on row 15" [ "$(row 15)" = "║$(printf ' %.0s' $(seq 78))║" ]
coloured="$(tmx capture-pane -p -e -t e2e)"
check "frame grey on black" grep -q $'^\e\\[37m\e\\[40m╔' <<<"$coloured"
check "band bright white" grep -q $'\e\\[97m▄▄▄' <<<"$(sed -n 2p <<<"$coloured")"
check "cursor hidden on the title screen" [ "$(pane '#{cursor_flag}')" = 0 ]
check "alternate screen in use" [ "$(pane '#{alternate_on}')" = 1 ]

tmx send-keys -t e2e Escape
wait_for "EXIT=0"
check "terminal put back after Esc" terminal_is_back
finish
