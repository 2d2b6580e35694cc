#!/usr/bin/env bash
# glowmarquint-keys in a tmux pane: each press shows the bytes the terminal
# sent and the replay tokens they give, Escape three times ends it with the
# terminal given back, and without a terminal it says so.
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
wait_line() {
    local tries
    for ((tries = 0; tries < 500; tries++)); do
        pane | grep -qxF -- "$1" && return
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
wait_line "bytes 72"
t send-keys -t probe Up
wait_line "  gives Up"
t send-keys -t probe C-a
wait_line "  gives Ctrl+A"
t send-keys -t probe F12
wait_line "  gives F12"
for _ in 1 2 3; do
    t send-keys -t probe Escape
    sleep 0.2
done
wait_line "ended 0"
echo "PASS"
