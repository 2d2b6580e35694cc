#!/usr/bin/env bash
# glowmarquint-keys in a tmux pane: each press shows the bytes the terminal
# sent, the time since the bytes before, and the replay tokens they give, as
# the editor decodes them with its own pauses (an arrow split by 250 ms is
# an arrow); bytes that give no key are named with the reason, the host's
# own keys and the pointer with what they do. Escape three
# times ends it with the terminal given back, and without a terminal it
# says so.
#
# Usage: key_probe_test.sh PATH/TO/glowmarquint-keys. Exit 77 (skipped)
# without tmux.
set -euo pipefail

probe=$(realpath "$1")
if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed (scripts/install-deps test installs it)"
    exit 77
fi

if message=$("$probe" --terminal </dev/null 2>&1); then
    echo "FAIL: ran without a terminal"
    exit 1
fi
grep -qF "must be a terminal" <<<"$message" || { echo "FAIL: said '$message'"; exit 1; }

work=$(mktemp -d)
socket="$work/tmux.socket"
# The server runs in the foreground as this script's child (-D), so that a
# kill at a timeout ends it too.
t() { tmux -N -S "$socket" -f /dev/null "$@"; }
cleanup() {
    t kill-server >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

pane() { t capture-pane -p -t probe 2>/dev/null; }
# Waits up to 10 seconds for the pane to show a line that is TEXT.
wait_line() { wait_match "$(sed 's/[][\.*^$]/\\&/g' <<<"$1")"; }
# Waits up to 10 seconds for the pane to show a line that PATTERN (a basic
# regular expression) matches whole.
wait_match() {
    local tries
    for ((tries = 0; tries < 500; tries++)); do
        pane | grep -qx -- "$1" && return
        sleep 0.02
    done
    printf 'FAIL: the pane never showed "%s"; it shows:\n%s\n' "$1" "$(pane)"
    exit 1
}

tmux -D -S "$socket" -f /dev/null </dev/null >/dev/null 2>&1 &
until t list-sessions >/dev/null 2>&1; do sleep 0.02; done
t new-session -d -x 100 -y 40 -s probe "env TERM=tmux-256color '$probe' --terminal; echo \"ended \$?\"; sleep 60"
wait_line "glowmarquint-keys in the terminal (TERM=tmux-256color): press keys; Escape 3 times ends."
t send-keys -t probe r
wait_line "  gives r"
wait_match "bytes 72  ([0-9]* ms after the last)"
t send-keys -t probe Up
wait_line "  gives Up"
t send-keys -t probe C-a
wait_line "  gives Ctrl+A"
t send-keys -t probe F12
wait_line "  gives F12"
t send-keys -t probe -H 1b
sleep 0.25
t send-keys -t probe -H 5b 43
wait_match "bytes 5b 43  (2[0-9][0-9] ms after the last)"
wait_line "  gives Right"
# Alt+x as xterm sends it without metaSendsEscape: a character the code
# page lacks.
t send-keys -t probe -H c3 b8
wait_line "  gives nothing: c3 b8, a character that code page 437 lacks"
t send-keys -t probe -H 1b 5b 4d 20 23 25
wait_line "  gives nothing: 1b 5b 4d 20 23 25, a mouse report"
# The pointer as the editor reads it, and the host's own keys.
[ "$(t display -p -t probe '#{mouse_button_flag}#{mouse_sgr_flag}')" = 11 ] || {
    echo "FAIL: the probe does not read the pointer as the editor does"
    exit 1
}
t send-keys -t probe -l $'\e[<2;12;7M'
wait_line "  gives the pointer: right press at column 12, row 7 (the second button: copies the cell)"
for key_and_action in C-u:undo C-y:redo "C-p:the glyph and colour pickers" "C-d:the board in words"; do
    t send-keys -t probe "${key_and_action%%:*}"
    wait_line "  gives the host's own key: ${key_and_action#*:}"
done
# Escape three times, each after the pause that makes it Escape.
for _ in 1 2 3; do
    t send-keys -t probe Escape
    sleep 0.6
done
wait_line "ended 0"
[ "$(t display -p -t probe '#{mouse_any_flag}')" = 0 ] || { echo "FAIL: the pointer left reported"; exit 1; }
echo "PASS"
