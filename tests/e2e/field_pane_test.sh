#!/usr/bin/env bash
# Open a file with -t in a real terminal: the pick said on the status line,
# Shift-F3 shows the field pane with the field under the cursor named,
# Down steps to the next field, Shift-F3 hides it, and the terminal is put
# back.
source "$(dirname "$0")/lib.sh"

cat >"$work/pair.ksy" <<'KSY'
meta:
  id: pair
  endian: le
seq:
  - id: magic
    contents: "PR"
  - id: count
    type: u2
  - id: items
    type: u1
    repeat: expr
    repeat-expr: count
KSY
printf 'PR\003\000\007\010\011' >"$work/two.bin"

start_morva -t "$work/pair.ksy" "$work/two.bin"
check "the template is said as the file opens" \
  wait_for "Template pair named: Shift-F3 shows the fields"
tmx send-keys -t e2e S-F3
check "the line names the field at the cursor" wait_for "magic = hex:5052 (bytes)"
check "the pane lists the root's fields" wait_for "+items"
tmx send-keys -t e2e Down
check "Down steps to count" wait_for "count = 3 (u2le)"
check "the pane shows it in decimal and hex" wait_for "3 (0x3)"
tmx send-keys -t e2e Down Right Down
check "items opened, the second picked" wait_for "items[1] = 8 (u1)"
tmx send-keys -t e2e S-F3
sleep 0.3
check "Shift-F3 hides the pane" bash -c "! tmux -L $socket capture-pane -p -t e2e | grep -q 'items\[1\] ='"
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
check "terminal put back" terminal_is_back
finish
