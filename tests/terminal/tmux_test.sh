#!/usr/bin/env bash
# The editor in a tmux pane, as a user at a terminal sees it: the title
# screen's texts and colours, resizing, keys typed onto the board, quitting
# with Escape and a key, suspending, and being stopped by signals. After each
# run the pane must show the shell again with its cursor and terminal modes.
#
# Usage: tmux_test.sh PATH/TO/glowmarquint. Exit 77 (skipped) without tmux.
set -euo pipefail

program=$(realpath "$1")
if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed (scripts/install-deps test installs it)"
    exit 77
fi

work=$(mktemp -d)
socket="$work/tmux.socket"
pane=glow
t() { tmux -S "$socket" -f /dev/null "$@"; }
cleanup() {
    t kill-server >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- the pane, with colours:"
    t capture-pane -p -e -t "$pane" 2>&1 | cat -v || true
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
pane_line() { pane_text | sed -n "$1p"; }
pane_line_with_colours() { t capture-pane -p -e -t "$pane" | sed -n "$1p"; }
shows() { pane_text | grep -qF -- "$1"; }
hides() { ! shows "$1"; }
pane_state() { t display -p -t "$pane" '#{alternate_on} #{cursor_flag}'; }
in_program() { [ "$(pane_state)" = "1 0" ]; }
in_shell() { [ "$(pane_state)" = "0 1" ]; }
# The character in a cell of the pane (line and column from 1).
cell() { pane_line "$1" | cut -c"$2"; }
cell_is() { [ "$(cell "$1" "$2")" = "$3" ]; }

# What the pane shows for the screen's text cell at ROW, COLUMN: in an 80 x 30
# pane the 40 x 25 screen starts at line 3, column 21.
screen_line() { echo $((2 + $1)); }
screen_column() { echo $((20 + $1)); }

# A line of the pane, with its colours, has TEXT in the 24-bit colour RGB.
line_has_colour() {
    local line=$1 rgb=$2 text=$3
    pane_line_with_colours "$line" | grep -qE -- $'\e'"\[38;2;${rgb}m("$'\e'"\[[0-9;]*m)*${text}"
}

t new-session -d -x 80 -y 30 -s "$pane" \
    env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor LANG=C.UTF-8 PS1='$ ' \
    bash --norc --noprofile -i
t set-option -g window-size manual
wait_for "the shell's prompt" shows '$'
t send-keys -t "$pane" "ulimit -c 0" Enter

run=0
# Starts the program from the shell; its process id lands in $work/pid-N.
start_program() {
    run=$((run + 1))
    local line="stty -g >$work/modes-before-$run; bash -c 'echo \$\$ >$work/pid-$run; exec $program'"
    line+="; echo end-$run status=\$?; stty -g >$work/modes-after-$run"
    t send-keys -t "$pane" -l "$line"
    t send-keys -t "$pane" Enter
    wait_for "the title screen" shows "V E L M A R O N Q U E"
    in_program || fail "the program runs without the alternate screen or with the cursor shown"
}

# The run ended with STATUS and the pane is the shell's again. NAME tells
# which end marker and modes to look at (default: this run's).
expect_shell_back() {
    local status=$1 name=${2:-$run}
    wait_for "the end of run $name" shows "end-$name status=$status"
    wait_for "the modes after run $name" test -s "$work/modes-after-$name"
    in_shell || fail "after run $name the pane is not the shell's with its cursor shown ($(pane_state))"
    cmp -s "$work/modes-before-$run" "$work/modes-after-$name" || fail "the terminal modes changed in run $name"
    hides "V E L M A R O N Q U E" || fail "the title screen is still in the pane"
    hides "Thank you for using" || fail "the farewell screen is still in the pane"
    echo "ok: run $name ended with status $status and gave the shell back"
}

# 1. The title screen, centred and in its colours.
start_program
[ "$(pane_line 5)" = "$(printf '%20s%s' '' '         V E L M A R O N Q U E')" ] ||
    fail "the heading is not on line 5 from column 30"
line_has_colour 5 "85;255;85" "V E L M" || fail "the heading is not light green (colour 10)"
line_has_colour 8 "85;255;255" "Brought to you" || fail "the credit is not light cyan (colour 11)"
line_has_colour 10 "170;85;0" "CONTROLS:" || fail "CONTROLS is not brown (colour 6)"
line_has_colour 11 "81;113;89" "Arrow keys" || fail "the legend is not colour 169"
line_has_colour 22 "69;113;56" "PRESS ANY BUTTON" || fail "the prompt is not colour 143"
pane_line_with_colours 5 | grep -qF "48;2;0;0;0m" || fail "the screen's background is not black"
echo "ok: title screen texts, place and colours"

# 2. Too small a pane asks to be enlarged; grown again, the picture is back.
t resize-window -t "$pane" -x 36 -y 20
wait_for "the request to enlarge" shows "Enlarge to 40 x 25"
t resize-window -t "$pane" -x 80 -y 30
wait_for "the title after growing" shows "V E L M A R O N Q U E"
[ "$(pane_line 5)" = "$(printf '%20s%s' '' '         V E L M A R O N Q U E')" ] || fail "not centred after growing"
echo "ok: resizing"

# 3. Keys onto the board: R three times makes the top-left cell '#' (35).
t send-keys -t "$pane" Enter
wait_for "the board" hides "V E L M A R O N Q U E"
t send-keys -t "$pane" R R R Right Down
wait_for "'#' at the top-left cell" cell_is "$(screen_line 1)" "$(screen_column 1)" "#"
line_has_colour "$(screen_line 1)" "255;255;255" "#" || fail "the new glyph is not white (colour 15)"
# Ctrl+C, Ctrl+Z, Ctrl+S, Ctrl+Q and Ctrl+\ are keys, not signals or flow
# control: the program takes the R after them.
t send-keys -t "$pane" C-c C-z C-s C-q 'C-\' R - Left
wait_for "'!' in yellow at cell 2, 2" cell_is "$(screen_line 2)" "$(screen_column 2)" "!"
# The block blinks in the cell before it, which the colours read past only
# while it is hidden.
wait_for "'!' in yellow: colour 15 less one (14)" line_has_colour "$(screen_line 2)" "255;255;85" "!"
in_program || fail "a control key stopped the program"
echo "ok: keys onto the board, control keys reach the program"

# 4. Escape (told apart from a sequence by the pause) and any key end the run.
t send-keys -t "$pane" Escape
wait_for "the farewell screen" shows "Thank you for using"
t send-keys -t "$pane" q
expect_shell_back 0

# 5. Suspended from outside, the shell gets its screen and modes back; fg
# brings the picture back.
start_program
kill -TSTP "$(cat "$work/pid-$run")"
expect_shell_back $((128 + $(kill -l TSTP)))
t send-keys -t "$pane" -l "fg; echo end-$run-resumed status=\$?; stty -g >$work/modes-after-$run-resumed"
t send-keys -t "$pane" Enter
wait_for "the program back after fg" in_program
wait_for "the title back after fg" shows "V E L M A R O N Q U E"
t send-keys -t "$pane" Enter
wait_for "the board after fg" hides "V E L M A R O N Q U E"
t send-keys -t "$pane" Escape
wait_for "the farewell screen after fg" shows "Thank you for using"
t send-keys -t "$pane" Enter
expect_shell_back 0 "$run-resumed"

# 6. Stopped by signals from outside: 128 + the signal, the shell back. A
# crash gives the terminal back too and dies of its signal.
for signal in TERM HUP INT SEGV ABRT; do
    start_program
    kill -"$signal" "$(cat "$work/pid-$run")"
    expect_shell_back $((128 + $(kill -l "$signal")))
done

echo "PASS: the editor in tmux"
