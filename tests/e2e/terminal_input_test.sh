#!/usr/bin/env bash
# What the terminal sends that is not a key never reaches the file (a mouse
# report too: a click on the frame does nothing), and a key whose bytes
# arrive in two pieces is still one key.
source "$(dirname "$0")/lib.sh"

hex() { printf '%s' "$1" | od -An -tx1 -v | tr -s ' \n' '  '; }

file="$work/data.bin"
printf 'a%.0s' $(seq 300) >"$file"
cp "$file" "$work/original.bin"

start_morva "$file"
wait_for "OffSet:"
tmx send-keys -t e2e F3
wait_for " EDIT "
long_csi="$(printf '\033['; printf '1%.0s' $(seq 600); printf '~')"
for seq in "$long_csi" $'\033]0;PWNED\a' $'\033]11;rgb:0000/0000/0000\033\\' \
  $'\033P1$r0m\033\\' $'\033_APC string\033\\' $'\033^PM\033\\' $'\033Xsos\033\\' \
  $'\033[<0;1;1M' $'\033[M !!' $'\033[I' $'\033[O' $'\033O1;5Q' $'\033[1;2;3 !q'; do
  # shellcheck disable=SC2046
  tmx send-keys -t e2e -H $(hex "$seq")
done
sleep 0.3
check "nothing typed: the cursor is still on the first byte" \
  grep -qE 'OffSet: +0 ' <<<"$(screen_text)"

# Esc [ now, C 60 ms later: the Right key, not three typed bytes.
tmx send-keys -t e2e -H 1b 5b
sleep 0.06
tmx send-keys -t e2e -H 43
sleep 0.3
check "a split arrow moved the cursor" grep -qE 'OffSet: +1 ' <<<"$(screen_text)"

# Alt with Shift (Esc X, Esc P, as tmux sends M-X and M-P): the Alt keys,
# not the start of a terminal string.
tmx send-keys -t e2e M-X
check "Alt-Shift-X shows the hex view" wait_for "00000000  61 61"
tmx send-keys -t e2e M-P M-X
check "Alt-Shift-X after Alt-Shift-P leaves the hex view" \
  bash -c "sleep 0.4; ! tmux -L $socket capture-pane -p -t e2e | grep -qF '00000000  61'"

tmx send-keys -t e2e F3
wait_for " VIEW "
tmx send-keys -t e2e Escape
check "no save prompt: nothing was modified" wait_for "File Name :"
tmx send-keys -t e2e Escape
wait_for "EXIT=0"
check "the file is unchanged" cmp -s "$file" "$work/original.bin"
check "terminal put back" terminal_is_back
finish
