#!/usr/bin/env bash
# Ranges in a real terminal: a bracketed paste of hex pairs into the hex
# pane writes those bytes after Y; a click (an SGR mouse report) moves the
# cursor; after Esc and after SIGTERM bracketed paste and mouse reporting
# are off again.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

hex() { printf '%s' "$1" | od -An -tx1 -v | tr -s ' \n' '  '; }
file="$work/data.bin"
raw_out="$work/raw.out"
modes_off() {  # after the last time they were turned on, they were turned off
  perl -0777 -ne '
    for my $m ("\e[?2004", "\e[?1000", "\e[?1002", "\e[?1006") {
      my $on = rindex($_, $m . "h");
      exit 1 if $on < 0 || index($_, $m . "l", $on) < 0;
    }' "$raw_out"
}

printf '0123456789abcdef' >"$file"
start_morva "$file"
wait_for "0123456789abcdef"
check "mouse reporting on for the run" [ "$(pane '#{mouse_any_flag}')" = 1 ]
tmx send-keys -t e2e M-x
wait_for "00000000  30 31"
tmx send-keys -t e2e M-p F3
wait_for " EDIT "
tmx set-buffer -b morva 'de ad be ef'
tmx paste-buffer -p -b morva -t e2e
sleep 0.4
check "the paste shows as typed bytes" grep -qF '00000000  DE AD BE EF 34' <<<"$(screen_text)"
# A click on the glyph of byte 10 ("a"): the cursor goes there.
col=$((1 + 8 + 2 + 3 * 16 + 2 + 1 + 10))  # the glyph pane's 11th cell, 1-based
tmx send-keys -t e2e -H $(hex $'\033[<0;'"$col"$';5M') $(hex $'\033[<0;'"$col"$';5m')
sleep 0.3
check "a click moved the cursor to offset 10" grep -qE 'OffSet: +10 ' <<<"$(screen_text)"
tmx send-keys -t e2e F3 Escape
wait_for "Save changes"
tmx send-keys -t e2e y
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
written() { [ "$(od -An -tx1 -v "$file" | tr -d ' \n')" = deadbeef343536373839616263646566 ]; }
check "only the four pasted bytes were written" written
check "Esc: mouse reporting off" [ "$(pane '#{mouse_any_flag}')" = 0 ]
check "Esc: bracketed paste and mouse modes off" modes_off
check "Esc: terminal put back" terminal_is_back

start_morva "$file"
wait_for "OffSet:"
kill -s TERM "$(morva_pid)"
wait_for "EXIT="
sleep 0.3
check "SIGTERM: mouse reporting off" [ "$(pane '#{mouse_any_flag}')" = 0 ]
check "SIGTERM: bracketed paste and mouse modes off" modes_off

# --no-mouse: the terminal's own selection stays.
raw_out=""
start_morva --no-mouse "$file"
wait_for "OffSet:"
check "--no-mouse: no mouse reporting" [ "$(pane '#{mouse_any_flag}')" = 0 ]
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
finish
