#!/usr/bin/env bash
# Every way out sends the one table of what puts the terminal back, whole
# and in order: the normal screen (rmcup), the cursor (cnorm), the
# attributes (sgr0, op), the cursor's style (Se) and colour (Cr), as the
# terminfo entry spells them, then bracketed paste and mouse reporting off. The ways: Esc, Exit at a device error, a
# signal that ends the program, one that crashes it, and a stop from
# outside (while stopped, and at the end after fg). A terminal that has gone away cannot be sent
# anything; signals_test.sh holds that the program then ends.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

flag="$work/fail-now"
file="$work/data.bin"
raw_out="$work/raw.out"

table_for() {  # table_for TERM [xterm's Alt mode]: the restoring bytes, in order
  local t="$1" out=""
  for cap in rmcup cnorm sgr0 op Se Cr; do out+="$(tput -T "$t" "$cap")"; done
  [ -z "${2:-}" ] || out+=$'\033[?1036r'
  # Bracketed paste and mouse reporting off.
  out+=$'\033[?2004l\033[?1006l\033[?1002l\033[?1000l'
  printf '%s' "$out"
}
# The table comes after the last time the program entered its screen.
sent_table() {
  ENTER="$1" TABLE="$2" perl -0777 -ne '
    my $at = rindex($_, $ENV{ENTER});
    exit 1 if $at < 0 || $ENV{ENTER} eq "" || $ENV{TABLE} eq "";
    exit(index($_, $ENV{TABLE}, $at) >= 0 ? 0 : 1);' "$raw_out"
}

for t in tmux-256color xterm-256color; do
  term="$t"
  table="$(table_for "$t")"
  enter="$(tput -T "$t" smcup)"
  for way in Esc Exit TERM SEGV; do
    printf 'abcdef' >"$file"
    extra_env=""
    if [ "$way" = Exit ]; then
      touch "$flag"
      extra_env="LD_PRELOAD=$fail_writes_lib MORVA_FAIL_WRITES_WHILE=$flag ASAN_OPTIONS=verify_asan_link_order=0"
    fi
    start_morva "$file"
    wait_for "abcdef"
    case "$way" in
      Esc)
        tmx send-keys -t e2e Escape
        wait_for "File Name :"
        tmx send-keys -t e2e Escape
        ;;
      Exit)
        tmx send-keys -t e2e F3 X F3 Escape
        wait_for "Save changes"
        tmx send-keys -t e2e y
        wait_for "Exit to DOS"
        tmx send-keys -t e2e e Enter
        ;;
      *)
        kill -s "$way" "$(morva_pid)"
        ;;
    esac
    wait_for "EXIT="
    sleep 0.3
    check "$t, $way: the table sent whole" sent_table "$enter" "$table"
    check "$t, $way: terminal put back" terminal_is_back
    if [ "$way" = Exit ]; then
      # The save that stopped at the prompt left its journal for the next
      # start, which would ask about it first.
      check "$t, Exit: the unfinished save's journal is left" \
        [ -n "$(ls "$XDG_STATE_HOME/morva" 2>/dev/null)" ]
      rm -rf "$XDG_STATE_HOME"
    fi
    rm -f "$flag"
  done
done

# A stop from outside, under a shell with job control (a shell without it
# has the stop ignored, and the program does not stop): the table goes out
# while stopped, and again at the end after fg.
for t in tmux-256color xterm-256color; do
  # Outside tmux's own variables the program takes xterm for xterm, and
  # sets (and puts back) its Alt mode too.
  table="$(table_for "$t" ${t%%-*})"
  [ "$t" = xterm-256color ] || table="$(table_for "$t")"
  enter="$(tput -T "$t" smcup)"
  runs=$((runs + 1))
  tmx kill-server 2>/dev/null || true
  socket="morva-e2e-$$-$runs"
  tmx -f /dev/null new-session -d -s e2e -x 80 -y 25 -c "$work" \
    "env -i HOME=$work PATH=$PATH TERM=$t LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile -i"
  tmx set -s escape-time 10
  wait_for '$'
  : >"$raw_out"
  tmx pipe-pane -t e2e -o "cat >> $(printf '%q' "$raw_out")"
  tmx send-keys -t e2e "$(printf '%q' "$morva_bin") data.bin" Enter
  wait_for "abcdef"
  kill -s TSTP "$(morva_pid)"
  wait_for "Stopped"
  sleep 0.3
  check "$t, TSTP: the table sent while stopped" sent_table "$enter" "$table"
  tmx send-keys -t e2e "fg" Enter
  wait_for "abcdef"
  tmx send-keys -t e2e Escape
  wait_for "File Name :"
  tmx send-keys -t e2e Escape
  sleep 0.5
  check "$t, TSTP then fg and Esc: the table sent whole" sent_table "$enter" "$table"
done
finish
