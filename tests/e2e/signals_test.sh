#!/usr/bin/env bash
# A signal from outside ends the program and leaves the terminal usable:
# every signal whose default action ends a process (the first and last
# real-time ones too), the ones a crash raises
# (ABRT, SEGV, BUS, FPE, ILL) too, and a signal that comes
# while typed-ahead input holds the keys that a restored terminal would turn
# into signals of its own.
source "$(dirname "$0")/lib.sh"

ended_by() {  # ended_by SIG: the pane shows the status 128 + its number
  wait_for "EXIT=" >/dev/null || return 1
  grep -q "EXIT=$((128 + $(kill -l "$1")))" <<<"$(screen_text)"
}

for sig in TERM HUP INT QUIT PIPE USR1 USR2 ALRM VTALRM PROF XCPU XFSZ ABRT SEGV BUS FPE ILL RTMIN RTMAX; do
  start_morva
  wait_for "Esc to leave"
  pid="$(morva_pid)"
  check "morva runs ($sig)" [ -n "$pid" ]
  kill -s "$sig" "$pid"
  check "ended by SIG$sig" ended_by "$sig"
  check "terminal put back after SIG$sig" terminal_is_back
done

# The terminal itself goes away (its window closed): the program is told by
# a hang-up, cannot write the restoring bytes any more, and ends all the
# same rather than trying for ever.
start_morva
wait_for "Esc to leave"
pid="$(morva_pid)"
tmx kill-server
socket=""
ended() { for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done; return 1; }
check "a closed terminal ends the program" ended
kill -s KILL "$pid" 2>/dev/null || true

# A stop from outside (kill -TSTP) gives an interactive shell its terminal
# back while it lasts; fg draws the program's screen again, and it takes keys.
runs=$((runs + 1))
socket="morva-e2e-$$-$runs"
tmx -f /dev/null new-session -d -s e2e -x 80 -y 25 -c "$work" \
  "env -i HOME=$work PATH=$PATH TERM=tmux-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile -i"
tmx set -s escape-time 10
wait_for '$'
printf 'hello, stop' >"$work/stop.bin"
tmx send-keys -t e2e "$(printf '%q' "$morva_bin") stop.bin" Enter
wait_for "hello, stop"
# Twice: the second stop finds the handler the first one set again.
for round in 1 2; do
  tmx send-keys -t e2e Right
  wait_for "Column:  $((round + 1)) "
  kill -s TSTP "$(morva_pid)"
  check "SIGTSTP: the shell's prompt comes back ($round)" wait_for "Stopped"
  check "SIGTSTP: normal screen and cursor while stopped ($round)" \
    test "$(pane '#{alternate_on}')$(pane '#{cursor_flag}')" = 01
  if [ "$round" = 1 ]; then
    # Sent on in the background, it leaves the terminal to the shell.
    tmx send-keys -t e2e C-l "bg" Enter
    sleep 1
    check "bg: the shell keeps the normal screen and its cursor" \
      test "$(pane '#{alternate_on}')$(pane '#{cursor_flag}')" = 01
  fi
  tmx send-keys -t e2e C-l "fg" Enter
  check "fg: the screen is drawn again ($round)" wait_for "Column:  $((round + 1)) "
  check "fg: on the second screen ($round)" test "$(pane '#{alternate_on}')" = 1
done
# Stopped while the terminal is too small, and brought back at that size:
# the notice is drawn again.
tmx resize-window -t e2e -x 60 -y 20
wait_for "Make it larger"
kill -s TSTP "$(morva_pid)"
wait_for "Stopped"
tmx send-keys -t e2e C-l "fg" Enter
check "fg: the too-small notice is drawn again" wait_for "Morva needs a terminal"
tmx resize-window -t e2e -x 80 -y 25
check "fg: grown back, the editor again" wait_for "Column:  3 "
# Waiting for a key after going on blocks, as before the stop.
pid="$(morva_pid)"
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 2
check "fg: idle CPU under 1% ($(($(ticks) - before)) ticks in 2 s)" \
  [ $((($(ticks) - before) * 100)) -lt $((2 * $(getconf CLK_TCK))) ]
tmx send-keys -t e2e Escape
check "fg: keys act again" wait_for "File Name :"
tmx send-keys -t e2e Escape
gone() { for _ in $(seq 100); do [ -z "$(morva_pid)" ] && return 0; sleep 0.1; done; return 1; }
check "fg: the program ends as it should" gone
tmx send-keys -t e2e C-l "echo EXIT=\$?; stty -a | tr ' ' '\n' | grep -x -- '-*echo'" Enter
check "fg: and with status 0" wait_for "EXIT=0"
check "terminal put back after a stop and fg" terminal_is_back

# The program is held still while the keys arrive, so that they wait unread
# in the terminal when the signal is handled.
for ahead in "C-z" "C-\\" "C-c" "C-z C-\\ C-c"; do
  for round in 1 2; do
    for sig in TERM HUP; do
      start_morva
      wait_for "Esc to leave"
      pid="$(morva_pid)"
      kill -s STOP "$pid"
      # shellcheck disable=SC2086
      tmx send-keys -t e2e $ahead
      sleep 0.1
      kill -s "$sig" "$pid"
      kill -s CONT "$pid"
      check "SIG$sig with $ahead typed ahead ends it (round $round)" ended_by "$sig"
      check "terminal put back (SIG$sig, $ahead, round $round)" terminal_is_back
    done
  done
done
finish
