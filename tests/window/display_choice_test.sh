#!/usr/bin/env bash
# Which host runs where no window can show: a DISPLAY with no X server
# behind it (a dropped ssh -X, tmux reattached elsewhere) or SDL video
# drivers that show no window (dummy, offscreen) must not run the editor
# invisibly. Without a terminal: one error line and status 1; in a terminal
# (tmux): the editor runs there.
# Usage: display_choice_test.sh PATH/TO/glowmarquint
set -uo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
socket="$work/tmux.socket"
# The tmux server runs in the foreground as this script's child (-D), so that
# a kill of the script at a timeout ends it too; -N: no command starts a
# server of its own, which would live on as a daemon.
t() { tmux -N -S "$socket" -f /dev/null "$@"; }
weston=
cleanup() {
    command -v tmux >/dev/null 2>&1 && t kill-server >/dev/null 2>&1
    [ -n "$weston" ] && kill "$weston" 2>/dev/null && wait "$weston" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A display number with no X server.
dead=299
while [ -e "/tmp/.X11-unix/X$dead" ] || [ -e "/tmp/.X$dead-lock" ]; do dead=$((dead + 1)); done

# check_refused WHAT [VARIABLE=VALUE...] [-- ARGUMENT...]: the program with
# that environment and those arguments, without a terminal.
check_refused() {
    local what=$1
    shift
    local variables=() arguments=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        variables+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    arguments=("$@")
    local output status
    output=$(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${variables[@]}" timeout 30 "$program" "${arguments[@]}" \
        </dev/null 2>"$work/errors")
    status=$?
    [ "$status" -eq 1 ] || fail "$what: exit status $status, not 1 (stderr: $(cat "$work/errors"))"
    [ -z "$output" ] || fail "$what: wrote to standard output"
    [ "$(wc -l <"$work/errors")" -eq 1 ] || fail "$what: not one line on standard error: $(cat "$work/errors")"
    local terminal=', and standard input is not a terminal'
    # Asked for the window alone, the terminal is not tried.
    [ "${arguments[*]}" = "--window" ] && terminal=''
    grep -q "^glowmarquint: error: cannot start: no window can open: .*$terminal\$" \
        "$work/errors" || fail "$what: unexpected message: $(cat "$work/errors")"
    echo "ok: $what: $(cat "$work/errors")"
}
check_refused "a dead DISPLAY" DISPLAY=":$dead"
cp "$work/errors" "$work/unset-driver-errors"
# Set but empty is unset: SDL must not go on to try every driver of its own
# (whose Wayland driver, say, prints a line of its own).
check_refused "an empty SDL_VIDEODRIVER" DISPLAY=":$dead" SDL_VIDEODRIVER= XDG_RUNTIME_DIR=
cmp -s "$work/errors" "$work/unset-driver-errors" ||
    fail "an empty SDL_VIDEODRIVER: not the message of an unset one: $(cat "$work/errors")"
# Wayland alone, unreachable: the cause in the one line (libwayland would
# say its own line about XDG_RUNTIME_DIR first).
check_refused "Wayland without XDG_RUNTIME_DIR" DISPLAY= WAYLAND_DISPLAY=wayland-glow XDG_RUNTIME_DIR=
grep -q "XDG_RUNTIME_DIR is not set" "$work/errors" || fail "no cause given: $(cat "$work/errors")"
check_refused "a Wayland socket nobody answers on" DISPLAY= WAYLAND_DISPLAY=wayland-glow XDG_RUNTIME_DIR="$work"
grep -q "no Wayland compositor answers on $work/wayland-glow" "$work/errors" ||
    fail "no cause given: $(cat "$work/errors")"
# A compositor without a seat (weston's headless backend), where SDL 2.26
# dies of a null pointer: refused with the cause, also where SDL would come
# to it after a dead DISPLAY.
if command -v weston >/dev/null 2>&1; then
    mkdir -m 700 "$work/runtime"
    XDG_RUNTIME_DIR="$work/runtime" weston --backend=headless-backend.so --socket=glow-headless --idle-time=0 \
        </dev/null >"$work/weston.log" 2>&1 &
    weston=$!
    deadline=$((SECONDS + 20))
    until [ -S "$work/runtime/glow-headless" ]; do
        ((SECONDS < deadline)) || fail "weston's headless backend did not start: $(cat "$work/weston.log")"
        sleep 0.05
    done
    headless=(WAYLAND_DISPLAY=glow-headless XDG_RUNTIME_DIR="$work/runtime")
    for arguments in "" "--window"; do
        # shellcheck disable=SC2086
        check_refused "a compositor without a seat ${arguments:-by itself}" DISPLAY= "${headless[@]}" -- $arguments
        grep -q "on $work/runtime/glow-headless has no keyboard or pointer (no wl_seat)" "$work/errors" ||
            fail "no cause given: $(cat "$work/errors")"
    done
    check_refused "a dead DISPLAY and a compositor without a seat" DISPLAY=":$dead" "${headless[@]}"
    check_refused "SDL_VIDEODRIVER naming that compositor first" DISPLAY=":$dead" "${headless[@]}" \
        SDL_VIDEODRIVER=wayland,x11
    kill "$weston"
    wait "$weston" 2>/dev/null
    weston=
else
    echo "skip: weston is not installed, so a compositor without a seat was not tried"
fi
check_refused "SDL's dummy driver" DISPLAY=":$dead" SDL_VIDEODRIVER=dummy
check_refused "SDL's offscreen driver" DISPLAY=":$dead" SDL_VIDEODRIVER=offscreen

if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed, so the terminal was not tried"
    exit 77
fi
tmux -D -S "$socket" -f /dev/null </dev/null >/dev/null 2>&1 &
deadline=$((SECONDS + 20))
until t list-sessions >/dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "the tmux server did not start"
    sleep 0.05
done
t new-session -d -s glow -x 80 -y 30 "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:$dead $program"
until t capture-pane -p -t glow 2>/dev/null | grep -q "CONTROLS"; do
    ((SECONDS < deadline)) || fail "the editor did not come up in the terminal: $(t capture-pane -p -t glow)"
    sleep 0.05
done
echo "ok: with a dead DISPLAY the editor runs in the terminal"
echo "PASS"
