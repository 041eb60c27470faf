#!/usr/bin/env bash
# A block device written through its journal: a save of three bytes on a
# loop device, taken back with F11 and written again with F12, the device's
# bytes read back after each. Needs root and a free loop device; skipped
# (status 77) without them.
source "$(dirname "$0")/lib.sh"

image="$work/disk.img"
head -c 1048576 /dev/urandom >"$image"
cp "$image" "$work/before.img"
if [ "$(id -u)" != 0 ] || ! device="$(losetup -f --show "$image" 2>/dev/null)"; then
  echo "no loop device to be had here: skipped"
  exit 77
fi
trap 'losetup -d "$device" 2>/dev/null; cleanup' EXIT

start_morva "$device"
wait_for "OffSet:"
tmx send-keys -t e2e F3 A B C F3 F11
wait_for "Save changes made to the file? Y/N"
tmx send-keys -t e2e y
wait_for "Put back 3 bytes written at "
check "the save reached the device" [ "$(head -c 3 "$device")" = ABC ]
tmx send-keys -t e2e y
for _ in $(seq 100); do
  screen_text | grep -q "Put back 3 bytes written at [0-9:]*$" && break
  sleep 0.05
done
check "F11 said what it put back" grep -q "Put back 3 bytes written at [0-9:]*$" <<<"$(screen_text)"
check "F11 gave the device its old bytes" cmp -s "$device" "$work/before.img"
tmx send-keys -t e2e F12
wait_for "Write again 3 bytes put back at "
tmx send-keys -t e2e y
wait_for "Wrote again 3 bytes"
check "F12 wrote them again" [ "$(head -c 3 "$device")" = ABC ]
check "the rest is as it was" cmp -s <(tail -c +4 "$device") <(tail -c +4 "$work/before.img")
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
check "the journals of the run are gone" [ -z "$(ls "$XDG_STATE_HOME/morva")" ]
check "terminal put back" terminal_is_back
finish
