#!/usr/bin/env bash
# Waiting for a key blocks in the operating system instead of spinning.
source "$(dirname "$0")/lib.sh"

start_morva
wait_for "Esc to leave"
pid="$(morva_pid)"
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 3
after=$(ticks)
used=$((after - before))
echo "CPU while waiting: $used ticks of 1/$hz s in 3 s"
# Under 1% of 3 seconds.
check "idle CPU under 1%" [ $((used * 100)) -lt $((3 * hz)) ]
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
finish
