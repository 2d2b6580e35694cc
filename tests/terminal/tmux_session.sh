# shellcheck shell=bash
# What the tests of the editor in tmux share, sourced by them after
# `set -euo pipefail` with the path of the program as $1: a tmux server of
# their own, an 80 x 30 pane with a shell, reading the pane and waiting for
# what it shows. Exits 77 (skipped) without tmux.
#
# Settings read before sourcing: wait_seconds, how long wait_for waits
# (default 10). A script may define describe_failure again to say more than
# the pane's text when it fails.

# shellcheck disable=SC2034 # used by the scripts that source this
program=$(realpath "$1")
if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed (scripts/install-deps test installs it)"
    exit 77
fi

work=$(mktemp -d)
socket="$work/tmux.socket"
pane=glow
# The tmux servers run in the foreground as the script's children (-D), so
# that a kill of the script at a timeout ends them, and what runs in their
# panes, too: a server that tmux starts itself lives on as a daemon. Hence
# -N on every command: none starts a server.
tmux_on() {
    local server=$1
    shift
    tmux -N -S "$server" -f /dev/null "$@"
}
t() { tmux_on "$socket" "$@"; }
cleanup() {
    local server
    for server in "$work"/*.socket; do
        tmux -N -S "$server" kill-server >/dev/null 2>&1 || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

describe_failure() {
    echo "--- the pane:"
    t capture-pane -p -t "$pane" 2>&1 || true
}
fail() {
    echo "FAIL: $*"
    describe_failure
    exit 1
}

# Waits for a command to succeed, trying every 20 ms.
wait_for() {
    local what=$1
    shift
    local deadline=$((SECONDS + ${wait_seconds:-10}))
    until "$@"; do
        ((SECONDS < deadline)) || fail "timed out waiting for $what"
        sleep 0.02
    done
}

serves() { tmux_on "$1" list-sessions >/dev/null 2>&1; }
start_server() {
    tmux -D -S "$1" -f /dev/null </dev/null >/dev/null 2>&1 &
    wait_for "a tmux server on $1" serves "$1"
}

# The environment of the pane's shell: no display, a terminal of 24-bit
# colours and UTF-8, and no history file in the home folder (HISTFILE
# empty). ENV-ARGUMENTS (env's -u NAME and NAME=VALUE) come before these.
session_environment=()
# start_shell ENV-ARGUMENTS...: the server on $socket with the pane $pane
# running a shell, its prompt shown.
start_shell() {
    session_environment=(env -u DISPLAY -u WAYLAND_DISPLAY "$@" COLORTERM=truecolor LANG=C.UTF-8 HISTFILE=)
    start_server "$socket"
    t new-session -d -x 80 -y 30 -s "$pane" "${session_environment[@]}" PS1='$ ' bash --norc --noprofile -i
    t set-option -g window-size manual
    wait_for "the shell's prompt" shows '$'
}

# Types KEYS as a person does on seeing the screen that Escape brought: after
# the time one takes to react. A key sooner after Escape counts as the rest
# of one that a slow link split off, and gives nothing.
react_with() {
    sleep 0.3
    t send-keys -t "$pane" "$@"
}
pane_text() { t capture-pane -p -t "$pane"; }
pane_line() { pane_text | sed -n "$1p"; }
shows() { pane_text | grep -qF -- "$1"; }
hides() { ! shows "$1"; }

# The pane's line and column of the screen's text cell at ROW, COLUMN (from
# 1): in an 80 x 30 pane the 40 x 25 screen starts at line 3, column 21.
screen_line() { echo $((2 + $1)); }
screen_column() { echo $((20 + $1)); }
# The character in the screen's text cell at ROW, COLUMN.
screen_cell() { pane_line "$(screen_line "$1")" | cut -c"$(screen_column "$2")"; }
screen_cell_is() { [ "$(screen_cell "$1" "$2")" = "$3" ]; }
