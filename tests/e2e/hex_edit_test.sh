#!/usr/bin/env bash
# The hex view on the real program: Alt-X, F3, Alt-P into the hex pane, 4142
# typed, F3, Esc, Y: the file holds "AB" at the cursor's offset and nothing
# else changed.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

printf 'hello, hex view\n%s' "$(head -c 100 /dev/zero | tr '\0' 'z')" >"$work/data.bin"
cp "$work/data.bin" "$work/before.bin"

start_morva data.bin
wait_for "OffSet:"
tmx send-keys -t e2e Right Right
tmx send-keys -t e2e M-x
check "the hex view shows offset, hex and glyphs" \
  wait_for "00000000  68 65 6C 6C 6F 2C 20 68  65 78 20 76 69 65 77 0A  hello, hex view"
tmx send-keys -t e2e F3
tmx send-keys -t e2e M-p
sleep 0.3
check "the cursor stands on the third byte's high digit" [ "$(pane '#{cursor_x} #{cursor_y}')" = "17 4" ]
tmx send-keys -t e2e -l 4142
sleep 0.3
check "the typed bytes show in both panes" \
  grep -qF '00000000  68 65 41 42 6F 2C 20 68  65 78 20 76 69 65 77 0A  heABo, hex view' <<<"$(screen_text)"
tmx send-keys -t e2e F3
tmx send-keys -t e2e Escape
wait_for "Save changes made to the file? Y/N"
tmx send-keys -t e2e y
wait_for "File Name :"
tmx send-keys -t e2e Escape
check "left normally" wait_for "EXIT=0"
expected="$(printf 'heABo, hex view\n%s' "$(head -c 100 /dev/zero | tr '\0' 'z')")"
check "the file holds AB at offset 2 and nothing else changed" \
  [ "$(cat "$work/data.bin")" = "$expected" ]
check "the file kept its length" [ "$(stat -c %s "$work/data.bin")" = "$(stat -c %s "$work/before.bin")" ]
check "terminal put back" terminal_is_back
finish
