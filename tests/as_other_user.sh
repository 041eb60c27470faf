#!/usr/bin/env bash
# Runs a test program as a user other than root when run as root, so that
# file permissions mean what they mean for a user: as_other_user.sh PROGRAM ARGS...
set -euo pipefail
program="$1"
shift
if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1; then
  exec "$program" "$@"
fi
# A copy in a folder that user can reach, wherever the build lies.
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/"
chmod 755 "$dir"
args=""
for a in "$@"; do args+=" $(printf '%q' "$a")"; done
su nobody -s /bin/sh -c "cd '$dir' && TMPDIR=/tmp ./$(basename "$program")$args"
