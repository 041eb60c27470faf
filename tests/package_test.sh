#!/usr/bin/env bash
# What a packager gets: cmake --install lays out the program, its manual
# page, its documents and its templates; cpack makes a Debian package
# holding them; the manual page renders without a warning.
set -uo pipefail
build="$(realpath "$1")"
source_dir="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
check() {
  local what="$1"
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

warnings="$(groff -ww -man -z "$source_dir/doc/morva.1" 2>&1)"
check "the manual page renders without warnings" [ -z "$warnings" ]
[ -z "$warnings" ] || echo "$warnings"

cmake --install "$build" --prefix "$work/root" >/dev/null
for f in bin/morva share/man/man1/morva.1 share/doc/morva/README.md share/doc/morva/LICENSE \
         share/morva/templates/png.ksy share/morva/templates/elf.ksy; do
  check "installed $f" [ -f "$work/root/$f" ]
done
check "the installed program runs" "$work/root/bin/morva" --version

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || cat "$work/cpack.log"
deb="$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)"
check "cpack made a .deb" [ -n "$deb" ]
if [ -n "$deb" ]; then
  contents="$(dpkg-deb -c "$deb")"
  check "the package holds usr/bin/morva" grep -q '\./usr/bin/morva$' <<<"$contents"
  check "the package holds the manual page" grep -q '\./usr/share/man/man1/morva\.1' <<<"$contents"
  for t in "$source_dir"/templates/*.ksy; do
    check "the package holds templates/$(basename "$t")" grep -q "\./usr/share/morva/templates/$(basename "$t")\$" <<<"$contents"
  done
  depends="$(dpkg-deb -f "$deb" Depends)"
  # The terminfo library: libtinfo, or ncursesw where the two are one.
  check "the package depends on terminfo ($depends)" grep -Eq 'libtinfo|libncursesw' <<<"$depends"
fi
((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
