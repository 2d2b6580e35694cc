#!/usr/bin/env bash
# The editor behind a slow link: glow_slow_link between a tmux pane and the
# program holds back the rest of each escape sequence for 55 to 300 ms after
# its ESC, as SSH with jitter may. Each arrow must still be one key (the run
# goes on, the cursor moves), and Escape alone must still reach the program
# and end the editing. Every check waits for what it looks for.
#
# Usage: slow_link_test.sh PATH/TO/glowmarquint PATH/TO/glow_slow_link.
# Exit 77 (skipped) without tmux.
set -euo pipefail

program=$(realpath "$1")
link=$(realpath "$2")
if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed (scripts/install-deps test installs it)"
    exit 77
fi

work=$(mktemp -d)
socket="$work/tmux.socket"
pane=glow
# The server runs in the foreground as this script's child (-D), so that a
# kill of the script ends it; -N on every command: none starts a server.
t() { tmux -N -S "$socket" -f /dev/null "$@"; }
cleanup() {
    t kill-server >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- the pane:"
    t capture-pane -p -t "$pane" 2>&1 || true
    exit 1
}

# Waits up to 10 seconds for a command to succeed, trying every 20 ms.
wait_for() {
    local what=$1
    shift
    local deadline=$((SECONDS + 10))
    until "$@"; do
        ((SECONDS < deadline)) || fail "timed out waiting for $what"
        sleep 0.02
    done
}

pane_text() { t capture-pane -p -t "$pane"; }
shows() { pane_text | grep -qF -- "$1"; }
in_program() { [ "$(t display -p -t "$pane" '#{alternate_on}')" = 1 ]; }
# The character of the screen's text cell at ROW, COLUMN: in an 80 x 30 pane
# the 40 x 25 screen starts at line 3, column 21.
cell_is() { [ "$(pane_text | sed -n "$((2 + $1))p" | cut -c"$((20 + $2))")" = "$3" ]; }
# The same while the run goes on; a run that ended fails at once.
running_cell_is() {
    in_program || fail "the run ended with the arrows split by $gap ms"
    cell_is "$@"
}

tmux -D -S "$socket" -f /dev/null </dev/null >/dev/null 2>&1 &
wait_for "a tmux server" sh -c "tmux -N -S '$socket' -f /dev/null list-sessions >/dev/null 2>&1"
t new-session -d -x 80 -y 30 -s "$pane" env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor LANG=C.UTF-8 \
    HISTFILE= PS1='$ ' bash --norc --noprofile -i
t set-option -g window-size manual
wait_for "the shell's prompt" shows '$'

for gap in 55 70 100 200 300; do
    t send-keys -t "$pane" -l "$link --gap=$gap $program; echo end-$gap status=\$?"
    t send-keys -t "$pane" Enter
    wait_for "the title screen" shows "V E L M A R O N Q U E"
    t send-keys -t "$pane" Enter
    # Two steps right, R three times there ('#', 35), one step down, R once.
    t send-keys -t "$pane" Right Right R R R Down R
    wait_for "'#' at cell 3, 1 with the arrows split by $gap ms" running_cell_is 1 3 "#"
    wait_for "'!' at cell 3, 2 with the arrows split by $gap ms" running_cell_is 2 3 "!"
    t send-keys -t "$pane" Escape
    wait_for "the farewell screen after Escape alone" shows "Thank you for using"
    t send-keys -t "$pane" q
    wait_for "the end of the run" shows "end-$gap status=0"
    t send-keys -t "$pane" clear Enter
    echo "ok: arrows split by $gap ms are arrows, Escape alone is Escape"
done
echo "PASS: the editor over a slow link"
