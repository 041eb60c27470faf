#!/usr/bin/env bash
# A signal from outside ends the program and leaves the terminal usable.
source "$(dirname "$0")/lib.sh"

for sig in TERM HUP INT QUIT; do
  start_morva
  wait_for "Esc to leave"
  pid="$(morva_pid)"
  check "morva runs ($sig)" [ -n "$pid" ]
  kill -s "$sig" "$pid"
  wait_for "EXIT="
  code=$(kill -l "$sig")
  check "ended by SIG$sig" grep -q "EXIT=$((128 + code))" <<<"$(screen_text)"
  check "terminal put back after SIG$sig" terminal_is_back
done
finish
