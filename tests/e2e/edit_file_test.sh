#!/usr/bin/env bash
# Open a file from the command line, type bytes in EDIT mode, page on, save
# with Y, leave: the file differs in exactly the typed bytes.
source "$(dirname "$0")/lib.sh"

file="$work/data.bin"
head -c 5000 /dev/urandom >"$file"
cp "$file" "$work/original.bin"

start_morva "$file"
wait_for "OffSet:"
tmx send-keys -t e2e F3
wait_for " EDIT "
tmx send-keys -t e2e Right Right
tmx send-keys -t e2e -l 'Morva!'
tmx send-keys -t e2e NPage
wait_for "Save changes made to the file? Y/N :"
tmx send-keys -t e2e y
sleep 0.5
tmx send-keys -t e2e F3
wait_for " VIEW "
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"

check "same length" [ "$(stat -c %s "$file")" = 5000 ]
changed="$({ cmp -l "$work/original.bin" "$file" || true; } | awk '{print $1}' | tr '\n' ' ')"
expected=""
i=3
for c in M o r v a '!'; do
  if [ "$(dd if="$work/original.bin" bs=1 skip=$((i - 1)) count=1 2>/dev/null)" != "$c" ]; then
    expected+="$i "
  fi
  i=$((i + 1))
done
check "only the typed bytes changed ($changed)" [ "$changed" = "$expected" ]
check "the typed bytes are there" [ "$(dd if="$file" bs=1 skip=2 count=6 2>/dev/null)" = 'Morva!' ]
check "terminal put back" terminal_is_back
finish
