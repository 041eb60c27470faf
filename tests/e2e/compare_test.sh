#!/usr/bin/env bash
# Two files on the command line: both shown, the differences counted on the
# frame's edge, Ctrl-Down to the first difference, F7 to the second file, a
# byte typed there and saved with Y: only that file changes, only there.
source "$(dirname "$0")/lib.sh"

first="$work/a.bin"
second="$work/b.bin"
head -c 4000 /dev/urandom >"$first"
# Random bytes there could already be a Z; make the three differ for sure.
printf 'aaa' | dd of="$first" bs=1 seek=1000 conv=notrunc status=none
cp "$first" "$second"
printf 'ZZZ' | dd of="$second" bs=1 seek=1000 conv=notrunc status=none
cp "$first" "$work/a.orig"
cp "$second" "$work/b.orig"

start_morva "$first" "$second"
wait_for "a.bin (4000) at 0"
wait_for "b.bin (4000) at 0"
tmx send-keys -t e2e C-Down
wait_for "OffSet:    1000"
tmx send-keys -t e2e F7
wait_for "File Name: ${second: -12}"
tmx send-keys -t e2e F3
wait_for " EDIT "
tmx send-keys -t e2e -l 'Q'
tmx send-keys -t e2e F3
wait_for " VIEW "
tmx send-keys -t e2e Escape
wait_for "b.bin? Y/N :"
tmx send-keys -t e2e y
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"

check "the first file untouched" cmp -s "$first" "$work/a.orig"
check "the second file the same length" [ "$(stat -c %s "$second")" = 4000 ]
changed="$({ cmp -l "$work/b.orig" "$second" || true; } | awk '{print $1}' | tr '\n' ' ')"
check "only the typed byte changed ($changed)" [ "$changed" = "1001 " ]
check "terminal put back" terminal_is_back
finish
