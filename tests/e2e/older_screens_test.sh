#!/usr/bin/env bash
# A file named with * opens as itself; a repeated Alt-G does not lock the
# program.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

printf 'hello star' >"$work/a*b"
printf 'plain' >"$work/ab"

start_morva 'a*b'
check "morva 'a*b' opened the file, not the browser" wait_for "hello star"
check "no browser was shown" bash -c "! grep -q 'Directory of' <<<\"$(screen_text)\""

# Alt-R 9999, Alt-G: the dialog reads the user's keys; Esc closes it at once.
tmx send-keys -t e2e M-r
wait_for "Set Key Repetitions"
tmx send-keys -t e2e -l 9999
tmx send-keys -t e2e Enter
wait_for "Press key to be repeated"
tmx send-keys -t e2e M-g
check "the repeated Alt-G opened the dialog" wait_for "Go to Offset"
sleep 0.3
check "with no range error" bash -c "! grep -q 'offset must be' <<<\"$(screen_text)\""
tmx send-keys -t e2e Escape
sleep 0.5
check "Esc closed the dialog at once" bash -c "! grep -q 'Go to Offset' <<<\"$(screen_text)\""
tmx send-keys -t e2e Right
sleep 0.3
check "the next key acts" bash -c "grep -qE 'OffSet: +1( |$)' <<<\"$(screen_text)\""
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
check "left normally" wait_for "EXIT=0"
check "terminal put back" terminal_is_back
finish
