#!/usr/bin/env bash
# Data piped into morva, and morva -: the bytes shown read-only as
# "(standard input)", the keys read from the terminal.
source "$(dirname "$0")/lib.sh"

run_before="printf 'Piped\\001bytes' |"
start_morva
wait_for "(standard input)"
# The data comes as the screen is up: the header counts it as it comes.
wait_for "Piped☺bytes"
check "named, its size" grep -qF "File Name: (standard input)  Size:       11" <<<"$(screen_text)"
check "its bytes shown" grep -qF "Piped☺bytes" <<<"$(screen_text)"
check "read-only" grep -qF "READ-ONLY" <<<"$(screen_text)"
tmx send-keys -t e2e Right Right
wait_for "OffSet:       2"
check "keys come from the terminal" grep -qF "OffSet:       2" <<<"$(screen_text)"
tmx send-keys -t e2e F3
wait_for "Read-only file, no editing allowed!!"
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
check "terminal put back" terminal_is_back

file="$work/some.bin"
head -c 5000 /dev/zero >"$file"
printf 'end' >>"$file"
run_before="cat $(printf '%q' "$file") |"
start_morva -
wait_for "Size:     5003"
tmx send-keys -t e2e C-PgDn
wait_for "OffSet:    5002"
check "morva - reads all of it" grep -qF "Dec:100" <<<"$(screen_text)"
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"

# The terminal as standard input is no data: a usage error.
run_before=""
start_morva -
wait_for "EXIT=2"
check "morva - on a terminal is refused" grep -qF "which is the terminal" <<<"$(screen_text)"
finish
