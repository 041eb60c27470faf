#!/usr/bin/env bash
# A replace of all on a 256 MiB file killed with SIGKILL in its middle: the
# file is half replaced; Morva started again on it says the write did not
# finish, and P puts every old byte back.
source "$(dirname "$0")/lib.sh"

file="$work/big.bin"
# "ab" over and over: a match every two bytes, 128 Mi of them.
python3 -c 'import sys; sys.stdout.buffer.write(b"ab" * (128 << 20))' >"$file"
before_write="$(sha256sum <"$file")"

start_morva "$file"
wait_for "OffSet:"
tmx send-keys -t e2e M-h
wait_for "Enter bytes as pairs of hex digits:"
tmx send-keys -t e2e -l 6162
tmx send-keys -t e2e Enter
wait_for "OffSet:       2"
tmx send-keys -t e2e C-PPage F3 M-q
wait_for "Replace with Hex Data"
tmx send-keys -t e2e -l 6364
tmx send-keys -t e2e Enter
wait_for "Replace this match? Y/N/A"
tmx send-keys -t e2e a
for _ in $(seq 600); do
  screen_text | grep -qF "matches in the file? Y/N" && break
  sleep 0.1
done
tmx send-keys -t e2e y
wait_for "Replacing matches: " 600
kill -s KILL "$(morva_pid)"
wait_for "EXIT=137"
check "the file is half replaced" [ "$(sha256sum <"$file")" != "$before_write" ]
check "the file keeps its size" [ "$(stat -c %s "$file")" = $((256 << 20)) ]
check "the journal is left" [ -n "$(ls "$XDG_STATE_HOME/morva")" ]

# The journal of millions of regions is read, and put back, on a machine
# that may be busy: a minute for each.
start_morva "$file"
wait_for "Unfinished write: P put back, K keep, R read-only :" 600
check "it says what did not finish" grep -qF "A replace did not finish: " <<<"$(screen_text)"
tmx send-keys -t e2e p
wait_for "The old bytes are back" 600
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
check "after P the file is the before_write" [ "$(sha256sum <"$file")" = "$before_write" ]
check "no journal is left" [ -z "$(ls "$XDG_STATE_HOME/morva")" ]
check "terminal put back" terminal_is_back
finish
