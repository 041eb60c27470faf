#!/usr/bin/env bash
# The built program's command line, run without a terminal: what each
# option prints, where, and the exit status.
set -uo pipefail
morva="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# shows FILE SPEC: SPEC is "-" for nothing at all, "*" for anything, else a
# pattern some line matches
shows() {
  case "$2" in
    -) [ ! -s "$1" ] ;;
    \*) true ;;
    *) grep -qE -- "$2" "$1" ;;
  esac
}

# expect DESCRIPTION STATUS STDOUT STDERR -- ARGS...
expect() {
  local what="$1" status="$2" out="$3" err="$4"
  shift 5
  "$morva" "$@" </dev/null >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" != "$status" ] || ! shows "$work/out" "$out" || ! shows "$work/err" "$err"; then
    echo "FAIL: $what (status $got)"
    sed 's/^/  out: /' "$work/out" | head -3
    sed 's/^/  err: /' "$work/err" | head -3
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

expect "-h: usage on standard output" 0 '^Usage: morva \[OPTION\]\.\.\. \[FILE \[FILE2\]\]' - -- -h
expect "--help lists every option" 0 '--readonly' - -- --help
for opt in -r --readonly -w --width -o --offset -h --help -V --version --fields -t --template; do
  expect "--help lists $opt" 0 "(^| )$opt( |,|$)" - -- --help
done
expect "-V: the version" 0 "^morva $version\$" - -- -V
expect "--version" 0 "^morva $version\$" - -- --version
expect "unknown option: usage on standard error" 2 - 'unknown option --bogus' -- --bogus
expect "unknown option: where the usage is" 2 - "^Try 'morva --help' for more information" -- -q
expect "a width out of range" 2 - 'width must be a whole number from 1 to 500' -- -w 501 f
expect "a width that is no number" 2 - "not 'wide'" -- --width=wide f
expect "an offset that is no number" 2 - 'offset must be a number' -- -o 0xZZ f
printf '0123456789' >"$work/ten.bin"
expect "an offset past the last byte" 2 - 'offset 10 is past the last byte' -- -o 10 "$work/ten.bin"
expect "an offset past the end, in hex" 2 - 'offset 16 is past the last byte' -- --offset=0x10 "$work/ten.bin"
expect "three names" 2 - 'at most two files, to compare them \(3 given\)' -- a b c
expect "standard input compared" 2 - 'standard input cannot be compared' -- - b
# Data on standard input (here /dev/null) still needs a terminal for keys.
expect "standard input without a terminal" 1 - 'needs a terminal' -- -
expect "no name, standard input no terminal" 1 - 'needs a terminal' -- -r
expect "the last byte is an offset" 1 - 'needs a terminal' -- -o 9 "$work/ten.bin"
# Options read, a terminal is wanted: without one the program says so.
expect "-- ends the options" 1 - 'needs a terminal' -- -- -r
expect "no terminal: status 1" 1 - 'needs a terminal' -- -r -w 16 f
# --fields: the fields of a file by a structure template, with no terminal.
cat >"$work/pair.ksy" <<'EOF'
meta:
  id: pair
  endian: le
  file-extension: pr
seq:
  - id: magic
    contents: PR
  - id: count
    type: u2
  - id: items
    type: u1
    repeat: expr
    repeat-expr: count
EOF
printf 'PR\002\000\007\011' >"$work/two.bin"
printf 'PR\005\000\007' >"$work/short.bin"
printf 'XY\001\000\007' >"$work/other.pr"
expect "--fields writes each field" 0 '^items\[1\] 5 1 9$' - -- --fields -t "$work/pair.ksy" "$work/two.bin"
"$morva" --fields -t "$work/pair.ksy" "$work/two.bin" >"$work/dump" 2>&1
printf 'magic 0 2 hex:5052\ncount 2 2 2\nitems 4 2 [2]\nitems[0] 4 1 7\nitems[1] 5 1 9\n' >"$work/want"
if cmp -s "$work/dump" "$work/want"; then
  echo "ok: --fields, the whole dump"
else
  echo "FAIL: --fields, the whole dump"
  diff "$work/want" "$work/dump" | head -5
  failures=$((failures + 1))
fi
expect "--fields stops at the end of the file: status 4" 4 '^! 5 - !error end of stream.*\(in items\[1\]\)$' - \
  -- --fields -t "$work/pair.ksy" "$work/short.bin"
printf 'meta:\n  id: bad\nseq:\n  - id: a\n    sise: 2\n' >"$work/bad.ksy"
expect "a template that cannot be read: its place, status 2" 2 - 'bad\.ksy:5:5: unknown key .sise.' \
  -- --fields -t "$work/bad.ksy" "$work/two.bin"
mkdir -p "$work/config/morva/templates"
cp "$work/pair.ksy" "$work/config/morva/templates/"
export XDG_CONFIG_HOME="$work/config"
expect "picked by its contents from the user's folder" 0 '^count 2 2 2$' - -- --fields "$work/two.bin"
expect "-t names a template by its id" 0 '^count 2 2 2$' - -- --fields -t pair "$work/two.bin"
expect "picked by its extension when the magic fails" 4 '^! 0 - !error contents' - -- --fields "$work/other.pr"
expect "no template for the file" 2 - 'no template matches' -- --fields "$work/ten.bin"
unset XDG_CONFIG_HOME
((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
