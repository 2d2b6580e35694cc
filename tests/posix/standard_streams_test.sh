#!/usr/bin/env bash
# Programs started with standard input, output or error closed: the numbers
# 0, 1 and 2 must not go to the first files they open. The replay tool would
# read its script on descriptor 1, and `snapshot /dev/stdout` would replace
# the script; the editor's X connection would take descriptor 0, 1 or 2.
# Both open /dev/null there first.
# Usage: standard_streams_test.sh REPLAY [EDITOR]
# (the editor's part needs Xvfb and a build with the window host)
set -uo pipefail
replay=$(realpath "$1")
editor=${2:+$(realpath "$2")}
work=$(mktemp -d)
server=
editor_pid=
cleanup() {
    [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

printf '0.10 snapshot /dev/stdout\n' >script.txt
cp script.txt script.before
for closed in '<&- >out.png' '>&-' '<&- >&-' '>&- 2>&-'; do
    eval "timeout 60 \"$replay\" script.txt $closed" 2>errors.txt
    status=$?
    if ! cmp -s script.txt script.before; then
        fail "replay with $closed: the script was overwritten"
        cp script.before script.txt
    elif [ "$status" -ne 0 ]; then
        fail "replay with $closed: exit status $status: $(cat errors.txt)"
    else
        echo "ok   replay with $closed"
    fi
done

if [ -z "$editor" ]; then
    echo "skip the editor: this build has no window host"
elif ! command -v Xvfb >/dev/null 2>&1; then
    echo "skip the editor: Xvfb is not installed"
else
    display=170
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -nolisten tcp -screen 0 640x480x24 >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 200); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
    # Started with all three closed; by the time the window is up the X
    # connection is open, so it would hold one of them.
    env -u WAYLAND_DISPLAY DISPLAY=":$display" SDL_VIDEODRIVER=x11 "$editor" <&- >&- 2>&- &
    editor_pid=$!
    for _ in $(seq 200); do
        [ "$(find "/proc/$editor_pid/fd" -lname 'socket:*' 2>/dev/null | head -1)" ] && break
        sleep 0.05
    done
    sleep 0.5
    for descriptor in 0 1 2; do
        target=$(readlink "/proc/$editor_pid/fd/$descriptor" 2>/dev/null)
        if [ "$target" = /dev/null ]; then
            echo "ok   the editor's descriptor $descriptor is /dev/null"
        else
            fail "the editor's descriptor $descriptor is ${target:-closed}, not /dev/null"
        fi
    done
    kill -TERM "$editor_pid"
    wait "$editor_pid"
    status=$?
    editor_pid=
    [ "$status" -eq 143 ] || fail "the editor ended with status $status after SIGTERM, not 143"
fi

[ "$failures" -eq 0 ] || {
    echo "$failures failed"
    exit 1
}
