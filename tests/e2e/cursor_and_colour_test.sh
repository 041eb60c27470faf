#!/usr/bin/env bash
# What the program sends the terminal about its cursor and its colours,
# read from the raw output: the cursor's style goes back as terminfo's Se
# says, its colour is set for the run and reset on every way out, typed
# bytes go out bold, and NO_COLOR sends no colour at all.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

file="$work/data.bin"
printf 'hello, terminal' >"$file"
raw_out="$work/raw.out"

esc=$'\033'
osc_cursor_reset=$'\033]112\a'
# What comes after the program's last setting of the cursor's colour.
after_last_colour() { perl -0777 -ne 'my @p = split /\e\]12;/; print $p[-1]' "$raw_out"; }
holds() { grep -qaF -- "$2" <<<"$1"; }
# The last cursor style (CSI n SP q) the program sent is the one given.
last_style_is() {
  [ "$(grep -aoE $'\033\\[[0-9]* q' "$raw_out" | tail -n 1)" = "$1" ]
}

# The byte typed at row 5, column 2 goes out while bold is on: the SGR
# state is followed up to it.
typed_byte_bold() {
  perl -0777 -ne '
    my $at = index($_, "\e[5;2HQ");
    exit 1 if $at < 0;
    my $bold = 0;
    my $before = substr($_, 0, $at);
    while ($before =~ /\e\[([0-9;]*)m/g) {
      for my $p (split(/;/, $1 eq "" ? "0" : $1, -1)) {
        $p = 0 if $p eq "";
        $bold = 1 if $p == 1;
        $bold = 0 if $p == 0 || $p == 22;
      }
    }
    exit($bold ? 0 : 1);' "$raw_out"
}

leave_with() {  # leave_with WAY: Esc, or a signal's name
  if [ "$1" = Esc ]; then
    tmx send-keys -t e2e Escape
    wait_for "Save changes"
    tmx send-keys -t e2e n
    wait_for "File Name :"
    tmx send-keys -t e2e Escape
  else
    kill -s "$1" "$(morva_pid)"
  fi
  wait_for "EXIT="
  sleep 0.3
}

for term in xterm-256color tmux-256color; do
  se="$(tput -T "$term" Se)"
  for way in Esc TERM HUP SEGV; do
    start_morva "$file"
    wait_for "hello, terminal"
    tmx send-keys -t e2e F3 Q F3
    wait_for "Qello"
    leave_with "$way"
    check "$term, $way: the cursor's colour was set for the run" \
      grep -qaF "${esc}]12;" "$raw_out"
    rest="$(after_last_colour)"
    check "$term, $way: the cursor's colour is reset" holds "$rest" "$osc_cursor_reset"
    check "$term, $way: the cursor's style is put back as Se says" holds "$rest" "$se"
    check "$term, $way: terminal put back" terminal_is_back
    if [ "$way" = Esc ]; then
      check "$term: a typed byte goes out bold" typed_byte_bold
      # The form after the file is typed in with the user's own shape
      # (style 0), not Se's, which is a steady block in these entries.
      check "$term: the form's cursor is the user's own shape (CSI 0 SP q)" \
        grep -qaF "${esc}[0 q" "$raw_out"
      check "$term: the last cursor style sent is Se" last_style_is "$se"
    fi
  done
done

# NO_COLOR: the monochrome scheme, and not one colour sequence.
term=xterm-256color
extra_env="NO_COLOR=1"
start_morva "$file"
wait_for "hello, terminal"
tmx send-keys -t e2e F3 Q F3
wait_for "Qello"
leave_with Esc
colours="$(grep -aoE $'\033\\[[0-9;]*m' "$raw_out" | grep -cE '\[([0-9;]*;)?(3[0-9]|4[0-9]|9[0-7]|10[0-7])(;|m)' || true)"
check "NO_COLOR: no colour sequence sent" [ "$colours" = 0 ]
check "NO_COLOR: no cursor colour either" bash -c "! grep -qaF $(printf '%q' "${esc}]12;") $(printf '%q' "$raw_out")"
check "NO_COLOR: terminal put back" terminal_is_back

# Without UTF-8 the frame comes from the terminal's line set, which screen
# reaches by Shift Out once told where it is (enacs).
term=screen
extra_env="LC_ALL=C"
raw_out=""
start_morva "$file"
wait_for "hello, terminal"
check "C locale: the frame's corner is drawn from the line set" \
  bash -c "tmux -L $socket capture-pane -p -e -t e2e | head -n 1 | grep -qaF $'\x0elqqq'"
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT="
check "C locale: terminal put back" terminal_is_back

# vt100's strings carry padding marks ("$<5>"), which are never sent.
term=vt100
start_morva "$file"
wait_for "hello, terminal"
tmx send-keys -t e2e Escape
wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT="
check "vt100: no padding mark reaches the screen" bash -c "! tmux -L $socket capture-pane -p -t e2e | grep -qF '\$<'"
check "vt100: terminal put back" terminal_is_back
finish
