#!/usr/bin/env bash
# Every program's command line by one convention: --help (and -h) and
# --version on standard output with exit status 0, each alone; a wrong
# command line one line "PROGRAM: WHAT; usage: PROGRAM ..." on standard error
# with exit status 2 and nothing on standard output.
#
# Usage: command_lines_test.sh VERSION PROGRAM...
set -uo pipefail
version=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# run PROGRAM ARGUMENT...: sets $status, $out and $err; no display, no
# terminal, so that nothing could start if the line were taken.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY "$@" </dev/null >"$work/out" 2>"$work/err"
    status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

fail() {
    echo "FAIL $name $1: exit $status; standard output: '$out'; standard error: '$err'"
    failures=$((failures + 1))
}

for program in "$@"; do
    name=$(basename "$program")
    run "$program" --help
    help=$out
    { [ "$status" -eq 0 ] && [ -z "$err" ] && [[ $out == "usage: $name "* ]]; } || fail "--help"
    run "$program" -h
    { [ "$status" -eq 0 ] && [ "$out" = "$help" ]; } || fail "-h"
    run "$program" --version
    { [ "$status" -eq 0 ] && [ -z "$err" ] && [ "$out" = "$name $version" ]; } || fail "--version"
    usage=$(head -n 1 <<<"$help")
    for wrong in "--version x|--version stands alone" "--help --version|--help stands alone" \
        "--bogus|unknown option '--bogus'" "--help=x|--help takes no value"; do
        arguments=${wrong%%|*}
        # shellcheck disable=SC2086 # the arguments are words
        run "$program" $arguments
        { [ "$status" -eq 2 ] && [ -z "$out" ] && [ "$err" = "$name: ${wrong#*|}; $usage" ]; } ||
            fail "$arguments"
    done
    echo "ok   $name"
done
[ "$failures" -eq 0 ] && echo "PASS"
exit $((failures > 0))
