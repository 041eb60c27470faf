#!/usr/bin/env bash
# A real failing write in the running program: the prompt on row 25, Try
# again succeeding once the fault is gone, Ignore going on, Exit ending.
source "$(dirname "$0")/lib.sh"

flag="$work/fail-now"
# A sanitizer build must accept a library loaded ahead of its runtime.
extra_env="LD_PRELOAD=$fail_writes_lib MORVA_FAIL_WRITES_WHILE=$flag ASAN_OPTIONS=verify_asan_link_order=0"
prompt="Write fault:                          Try again      Exit to DOS    Ignore error"

save_one_byte() {  # opens FILE, types X at its start, leaves and answers Y
  start_morva "$1"
  wait_for "OffSet:"
  tmx send-keys -t e2e F3 X F3 Escape
  wait_for "Save changes made to the file? Y/N :"
  tmx send-keys -t e2e y
}

printf 'abcdef' >"$work/retry.bin"
touch "$flag"
save_one_byte "$work/retry.bin"
wait_for "$prompt"
tmx send-keys -t e2e Enter  # the fault is still there: asked again
sleep 1
check "asked again while the write fails" grep -qF "$prompt" <<<"$(screen_text)"
rm "$flag"
tmx send-keys -t e2e Enter
wait_for "File Name :"
check "Try again wrote the byte" [ "$(cat "$work/retry.bin")" = "Xbcdef" ]
tmx send-keys -t e2e Escape
wait_for "EXIT=0"

printf 'abcdef' >"$work/ignore.bin"
touch "$flag"
save_one_byte "$work/ignore.bin"
wait_for "$prompt"
tmx send-keys -t e2e i Enter
wait_for "File Name :"
check "Ignore went on without writing" [ "$(cat "$work/ignore.bin")" = "abcdef" ]
tmx send-keys -t e2e Escape
wait_for "EXIT=0"

# The fault is still on (the flag was left in place above).
printf 'abcdef' >"$work/exit.bin"
save_one_byte "$work/exit.bin"
wait_for "$prompt"
tmx send-keys -t e2e e Enter
wait_for "EXIT=3"
check "Exit left the file as it was" [ "$(cat "$work/exit.bin")" = "abcdef" ]
check "terminal put back after Exit" terminal_is_back
finish
