#!/usr/bin/env bash
# Alt-W in a real terminal, onto what is not a new or regular file: the
# open file under another name, a FIFO and (as root) a device node, both
# made in the test's own folder. Each is refused with its reason; the node
# and the open file stay as they were, and a plain name still gets the range.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

file="$work/data.bin"
printf 'Hello, range!' >"$file"
ln -s data.bin "$work/link"
mkfifo "$work/fifo"
targets=("link:it is the file open here" "fifo:a FIFO, not a regular file")
if [ "$(id -u)" -eq 0 ] && mknod "$work/node" c 1 3 2>/dev/null; then
  targets+=("node:a device, not a regular file")
else
  echo "skip: no device node (not root)"
fi

start_morva "$file"
wait_for "Hello, range!"
for t in "${targets[@]}"; do
  name="${t%%:*}" reason="${t#*:}"
  tmx send-keys -t e2e Home M-m Right Right Right Right M-w
  wait_for "Write Range to File"
  tmx send-keys -t e2e -l "$work/$name"
  tmx send-keys -t e2e Enter
  check "$name: refused, the status line says why" wait_for "($reason)"
  tmx send-keys -t e2e Escape
done
check "the link is still a link" [ -L "$work/link" ]
check "the FIFO is still a FIFO" [ -p "$work/fifo" ]
[ ! -e "$work/node" ] || check "the device node is still a device node" [ -c "$work/node" ]
tmx send-keys -t e2e Home M-m Right Right Right Right M-w
wait_for "Write Range to File"
tmx send-keys -t e2e -l "$work/out.bin"
tmx send-keys -t e2e Enter
wait_for "Wrote 5 bytes"
tmx send-keys -t e2e Escape Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
check "the open file is unchanged" [ "$(cat "$file")" = 'Hello, range!' ]
check "a plain name got the range" [ "$(cat "$work/out.bin")" = Hello ]
check "no temporary file left" [ -z "$(find "$work" -name '.morva-*')" ]
finish
