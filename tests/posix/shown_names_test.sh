#!/usr/bin/env bash
# A file name that could act on a terminal reaches standard error escaped,
# in the replay tool and in the editor: one line, no control byte.
# Usage: shown_names_test.sh PATH/TO/glowmarquint-replay [PATH/TO/glowmarquint]
set -uo pipefail
replay=$1
editor=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
name=$(printf 'x\e[2J\e[5;1H\e[41mPWNED.png')
shown="'x\\x1b[2J\\x1b[5;1H\\x1b[41mPWNED.png'"
echo "0.10 key Enter" >script.txt
failures=0

# expect WHAT EXPECTED_LINE COMMAND...: exit status 2 and that one line.
expect() {
    local what=$1 expected=$2
    shift 2
    "$@" </dev/null >/dev/null 2>errors
    local status=$?
    if [ "$status" -ne 2 ] || [ "$(cat errors)" != "$expected" ] || grep -q $'\e' errors; then
        echo "FAIL: $what: status $status, said:"
        cat -v errors
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}

expect "replay tool, a missing file" "glowmarquint-replay: cannot open $shown: no such file" "$replay" --open "$name" script.txt
printf 'a\0\1b' >"$name"
expect "replay tool, a file of no board" "glowmarquint-replay: cannot open $shown: neither a PNG picture nor ANSI art" \
    "$replay" --open "$name" script.txt
printf '\377\330\377\340\0\20JFIF' >"$name"
kind="is a JPEG picture; the editor opens its own PNG pictures and ANSI art"
expect "replay tool, a file of another kind" "glowmarquint-replay: $shown $kind" "$replay" --open "$name" script.txt
expect "replay tool, an option" \
    "glowmarquint-replay: unknown option '--\\x1b[2J'; $("$replay" --help | head -1)" \
    "$replay" $'--\e[2J' script.txt
if [ -n "$editor" ]; then
    expect "editor, a file of another kind" "glowmarquint: $shown $kind" \
        env -u DISPLAY -u WAYLAND_DISPLAY "$editor" --terminal "$name"
    rm -f "$name"
    expect "editor, a missing file" "glowmarquint: cannot open $shown: no such file" \
        env -u DISPLAY -u WAYLAND_DISPLAY "$editor" --terminal "$name"
fi
[ "$failures" -eq 0 ]
