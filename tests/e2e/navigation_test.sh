#!/usr/bin/env bash
# Going to an offset, hex and backward searches and undo in the real program.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

offset_shown() { grep -oE 'OffSet: +[0-9]+' <<<"$(screen_text)" | grep -oE '[0-9]+$'; }
leave() {
  tmx send-keys -t e2e Escape
  wait_for "File Name :"
  tmx send-keys -t e2e Escape
  wait_for "EXIT=0"
}

file="$work/data.bin"
head -c 20000 /dev/zero | tr '\0' '.' >"$file"
printf 'A\x00\x1bB' | dd of="$file" bs=1 seek=3000 conv=notrunc 2>/dev/null
printf 'A\x00\x1bB' | dd of="$file" bs=1 seek=12000 conv=notrunc 2>/dev/null
cp "$file" "$work/original.bin"

# Alt-G to a hex offset, then an edit and a save: the byte lands there.
start_morva "$file"
wait_for "OffSet:"
tmx send-keys -t e2e M-g
wait_for "Go to Offset"
tmx send-keys -t e2e -l '0x1388'
tmx send-keys -t e2e Enter
sleep 0.3
check "Alt-G went to 0x1388" [ "$(offset_shown)" = 5000 ]
tmx send-keys -t e2e F3 '#' F3 Escape
wait_for "Save changes made to the file? Y/N :"
tmx send-keys -t e2e y
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
check "the typed byte landed at 5000" [ "$(dd if="$file" bs=1 skip=5000 count=1 2>/dev/null)" = '#' ]
check "nothing else changed" [ "$(cmp -l "$work/original.bin" "$file" | wc -l)" = 1 ]
cp "$file" "$work/original.bin"

# Alt-H finds bytes holding 00 and 1B; Alt-A the next; Alt-B back again.
start_morva "$file"
wait_for "OffSet:"
tmx send-keys -t e2e M-h
wait_for "Search for Hex Data"
tmx send-keys -t e2e -l '41 00 1b 42'
tmx send-keys -t e2e Enter
sleep 0.5
check "Alt-H found the bytes with 00 and 1B" [ "$(offset_shown)" = 3004 ]
tmx send-keys -t e2e M-a
sleep 0.5
check "Alt-A found the next" [ "$(offset_shown)" = 12004 ]
tmx send-keys -t e2e M-b
sleep 0.5
check "Alt-B found the previous" [ "$(offset_shown)" = 3004 ]

# Alt-U takes typed bytes back: Y then writes nothing.
tmx send-keys -t e2e F3 x y z M-u M-u M-u F3
sleep 0.3
tmx send-keys -t e2e NPage
sleep 0.5
check "no question after everything was taken back" \
  bash -c "! grep -q 'Save changes' <<<\"$(screen_text)\""
# Two typed, one taken back, Y: only the one still typed is written, and
# taking it back too before leaving writes nothing.
tmx send-keys -t e2e F3 q r M-u M-u F3 Escape
check "leaving asks nothing once all is taken back" wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
check "the file is unchanged" cmp -s "$file" "$work/original.bin"
check "terminal put back" terminal_is_back
finish
