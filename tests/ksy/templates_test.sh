#!/usr/bin/env bash
# The templates read by the official Kaitai Struct toolchain: each compiles,
# and each sample of tests/ksy/make_samples.py reads as that script says it
# wrote it (the fields it names at their offsets, sizes and values, and the
# dump's exit status). Skipped (77) when node or the compiler is missing;
# scripts/setup test installs them.
set -uo pipefail
source_dir="$(realpath "$1")"
here="$source_dir/tests/ksy"
if ! command -v node >/dev/null 2>&1; then
  echo "SKIP: node is not installed (scripts/setup test installs it)"
  exit 77
fi
if ! node "$here/ksc_fields.js" --check "$source_dir/templates/png.ksy" >/dev/null 2>"${TMPDIR:-/tmp}/ksc_probe.$$"; then
  if [ "${PIPESTATUS[0]}" = 2 ] && grep -q "not installed" "${TMPDIR:-/tmp}/ksc_probe.$$"; then
    rm -f "${TMPDIR:-/tmp}/ksc_probe.$$"
    echo "SKIP: the Kaitai Struct compiler is not installed (scripts/setup test installs it)"
    exit 77
  fi
fi
rm -f "${TMPDIR:-/tmp}/ksc_probe.$$"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

for t in "$source_dir"/templates/*.ksy; do
  if out="$(node "$here/ksc_fields.js" --check "$t" 2>&1)" && [ -z "$out" ]; then
    pass
  else
    fail "$(basename "$t") does not compile cleanly: $out"
  fi
  grep -q '^  id: ' "$t" && grep -q '^  file-extension: ' "$t" || fail "$(basename "$t") lacks meta/id or file-extension"
done

# The compiler's refusal reaches the caller, so that "compiles" above means it.
printf 'meta:\n  id: broken\nseq:\n  - id: a\n    type: no_such_type\n' >"$work/broken.ksy"
node "$here/ksc_fields.js" --check "$work/broken.ksy" >/dev/null 2>"$work/broken.err"
status=$?
if [ "$status" = 2 ] && grep -q "broken.ksy" "$work/broken.err" && grep -q "no_such_type" "$work/broken.err"; then
  pass
else
  fail "a template that does not compile: status $status, $(cat "$work/broken.err")"
fi

# Without the toolchain it says so and fails, rather than reading nothing.
mkdir "$work/empty"
MORVA_KAITAI_DIR="$work/empty" XDG_CACHE_HOME="$work/empty" \
  node "$here/ksc_fields.js" "$source_dir/templates/png.ksy" /dev/null >/dev/null 2>"$work/missing.err"
status=$?
if [ "$status" = 2 ] && grep -q "not installed" "$work/missing.err"; then
  pass
else
  fail "without the compiler: status $status, $(cat "$work/missing.err")"
fi

python3 "$here/make_samples.py" "$work" || { echo "FAIL: make_samples.py"; exit 1; }
declare -A dumped status
while IFS=$'\t' read -r name template line; do
  key="$name:$template"
  ksy="$source_dir/templates/$template.ksy"
  [[ "$template" == */* ]] && ksy="$source_dir/$template.ksy"
  template="${template##*/}"
  if [ -z "${dumped[$key]+x}" ]; then
    node "$here/ksc_fields.js" "$ksy" "$work/$name" >"$work/$name.$template.out" 2>"$work/$name.$template.err"
    status[$key]=$?
    dumped[$key]=1
  fi
  if [[ "$line" == '!status '* ]]; then
    if [ "${status[$key]}" = "${line#!status }" ]; then
      pass
    else
      fail "$name with $template.ksy: exit status ${status[$key]}, not ${line#!status }"
      cat "$work/$name.$template.err"
    fi
  elif grep -qxF -- "$line" "$work/$name.$template.out"; then
    pass
  else
    path="${line%% *}"
    fail "$name with $template.ksy: no line '$line'; of $path: $(grep -F -- "$path " "$work/$name.$template.out" | head -n 3 | tr '\n' '|')"
  fi
done <"$work/expected.tsv"

echo "$passed passed, $failed failed"
((failed == 0))
