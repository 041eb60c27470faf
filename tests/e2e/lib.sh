# Shared by the real-terminal tests: runs the built morva in a tmux pane
# (80 x 25 and TERM=tmux-256color unless a test sets pane_cols, pane_rows or
# term) of a private tmux server and reads the screen back.
set -euo pipefail

morva_bin="$(realpath "$1")"
fail_writes_lib="${2:-}"
# Variables for the program's environment, set by a test before start_morva.
extra_env=""
# A shell command run in the pane just before the program (what an earlier
# program left the terminal in).
run_before=""
# With raw_out set to a file, every byte the program sends the terminal is
# kept there (the program starts a moment late, once the capture runs).
raw_out=""
pane_cols=80
pane_rows=25
term=tmux-256color
socket=""
runs=0
work="$(mktemp -d)"
failures=0
# The program's own folder (its journals) in the test's, not the user's.
export XDG_STATE_HOME="$work/state"

cleanup() {
  [ -z "$socket" ] || tmux -L "$socket" kill-server 2>/dev/null || true
  # A shell or a capture in the pane may still be writing there as it ends.
  rm -rf "$work" 2>/dev/null || { sleep 0.5 && rm -rf "$work"; } || true
}
trap cleanup EXIT

tmx() { tmux -L "$socket" "$@"; }

# start_morva ARGS...: runs morva in a new pane; when it ends, the pane says
# EXIT=status and the terminal's echo setting, then stays.
start_morva() {
  # Each run gets a server of its own: a server still shutting down must not
  # take the next run with it.
  [ -z "$socket" ] || tmx kill-server 2>/dev/null || true
  runs=$((runs + 1))
  socket="morva-e2e-$$-$runs"
  local args="" a
  for a in "$@"; do args+=" $(printf '%q' "$a")"; done
  local delay=""
  [ -z "$raw_out" ] || delay="sleep 0.5;"
  tmx -f /dev/null new-session -d -s e2e -x "$pane_cols" -y "$pane_rows" -c "$work" \
    "$delay $run_before env TERM=$term LANG=C.UTF-8 $extra_env $morva_bin$args; echo EXIT=\$?; stty -a | tr ' ' '\n' | grep -x -- '-*echo'; sleep 600"
  if [ -n "$raw_out" ]; then
    : >"$raw_out"
    tmx pipe-pane -t e2e -o "cat >> $(printf '%q' "$raw_out")"
  fi
  tmx set -s escape-time 10
}

screen_text() { tmx capture-pane -p -t e2e; }
pane() { tmx display -p -t e2e "$1"; }
morva_pid() { pgrep -P "$(pane '#{pane_pid}')" -x morva || true; }

# wait_for TEXT: until the screen shows TEXT, at most 10 seconds.
wait_for() {  # wait_for TEXT [TENTHS_OF_A_SECOND]
  for _ in $(seq "${2:-100}"); do
    if screen_text | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "FAIL: the screen never showed: $1"
  screen_text
  return 1
}

check() {  # check DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAIL: $what"
    failures=$((failures + 1))
  fi
}

# The terminal is as the shell left it: normal screen, cursor shown, echo on.
terminal_is_back() {
  [ "$(pane '#{alternate_on}')" = 0 ] && [ "$(pane '#{cursor_flag}')" = 1 ] &&
    screen_text | grep -qx 'echo'
}

finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
  fi
}
