#!/usr/bin/env bash
# A file full of terminal escape sequences is shown as glyphs; the terminal's
# title, screen and colours are untouched.
source "$(dirname "$0")/lib.sh"

file="$work/hostile.bin"
printf '\033]0;PWNED\007\033]2;PWNED\033\\\033[2J\033[31;1mRED\033[?1049l\033c\a\233H' >"$file"

start_morva "$file"
wait_for "OffSet:"
title_before="$(pane '#{pane_title}')"
screen="$(screen_text)"
row5="$(sed -n 5p <<<"$screen")"
check "escape bytes shown as glyphs" grep -qF '║←]0;PWNED•←]2;PWNED←\←[2J←[31;1mRED←[?1049l←c•¢H' <<<"$row5"
check "title not changed" [ "$title_before" != "PWNED" ]
check "still on the alternate screen" [ "$(pane '#{alternate_on}')" = 1 ]
check "frame intact" grep -q "^╔══" <<<"$screen"
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
check "title still not changed" [ "$(pane '#{pane_title}')" != "PWNED" ]
check "terminal put back" terminal_is_back
finish
