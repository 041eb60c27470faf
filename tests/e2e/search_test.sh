#!/usr/bin/env bash
# Alt-S through the real terminal: the dialog, the search, and Alt-A again.
source "$(dirname "$0")/lib.sh"

file="$work/haystack.bin"
{ head -c 20000 /dev/zero; printf 'needle'; head -c 300 /dev/zero; printf 'needle'; } >"$file"

start_morva "$file"
wait_for "OffSet:"
tmx send-keys -t e2e M-s
wait_for "Enter search string (ASCII Format):"
tmx send-keys -t e2e -l needle
tmx send-keys -t e2e F2
wait_for "Ignore case sensitivity? Y/N :"
tmx send-keys -t e2e Enter
wait_for "OffSet:   20006"
check "the first match found, cursor after it" grep -qF "OffSet:   20006" <<<"$(screen_text)"
tmx send-keys -t e2e M-a
wait_for "OffSet:   20312"
check "Alt-A finds the next" grep -qF "OffSet:   20312" <<<"$(screen_text)"
tmx send-keys -t e2e M-a
wait_for "No Match found, press any key to continue."
tmx send-keys -t e2e x
sleep 0.3
check "no third match; the view stays" grep -qF "OffSet:   20312" <<<"$(screen_text)"
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
check "terminal put back" terminal_is_back
finish
