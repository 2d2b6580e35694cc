#!/usr/bin/env bash
# Without a display and without a terminal the editor cannot start: one
# error line on standard error, exit status 1, nothing on standard output.
# Usage: no_terminal_test.sh PATH/TO/glowmarquint
set -uo pipefail
program=$1
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

output=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" </dev/null 2>"$errors")
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status, not 1"; exit 1; }
[ -z "$output" ] || { echo "FAIL: wrote to standard output: $output"; exit 1; }
[ "$(wc -l <"$errors")" -eq 1 ] || { echo "FAIL: not one line on standard error:"; cat "$errors"; exit 1; }
grep -q '^glowmarquint: error: .*not a terminal' "$errors" || { echo "FAIL: unexpected message:"; cat "$errors"; exit 1; }
echo "PASS: $(cat "$errors")"
