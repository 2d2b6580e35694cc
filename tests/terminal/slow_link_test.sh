#!/usr/bin/env bash
# The editor behind a slow link: glow_slow_link between a tmux pane and the
# program holds back the rest of each escape sequence for 55 to 300 ms after
# its ESC, as SSH with jitter may. Each arrow must still be one key (the run
# goes on, the cursor moves), and Escape alone must still reach the program
# and end the editing. Split by more than the pause after which a lone ESC
# is Escape, the rest of a key is no key. Every check waits for what it
# looks for. Mouse reports split so are the pointer's all the same.
#
# Usage: slow_link_test.sh PATH/TO/glowmarquint PATH/TO/glow_slow_link.
# Exit 77 (skipped) without tmux.
set -euo pipefail

link=$(realpath "$2")
# shellcheck source=tests/terminal/tmux_session.sh
source "$(dirname "$0")/tmux_session.sh"

in_program() { [ "$(t display -p -t "$pane" '#{alternate_on}')" = 1 ]; }
# The character of the screen's text cell at ROW, COLUMN while the run goes
# on; a run that ended fails at once.
running_cell_is() {
    in_program || fail "the run ended with the arrows split by $gap ms"
    screen_cell_is "$@"
}

# shellcheck disable=SC2119 # no settings of its own
start_shell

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
    react_with q
    wait_for "the end of the run" shows "end-$gap status=0"
    t send-keys -t "$pane" clear Enter
    echo "ok: arrows split by $gap ms are arrows, Escape alone is Escape"
done
# Split by more than the pause, an arrow, F5 and Alt+x are Escape (the
# farewell screen), whose screen then waits for a key typed on seeing it:
# the rest of the key is none. A character is the rest of Alt+x only as
# long as no one could have typed it on seeing the farewell screen.
for key_and_gap in Right:900 F5:700 M-x:550; do
    key=${key_and_gap%:*}
    gap=${key_and_gap#*:}
    t send-keys -t "$pane" -l "$link --gap=$gap $program; echo end-$key status=\$?"
    t send-keys -t "$pane" Enter
    wait_for "the title screen" shows "V E L M A R O N Q U E"
    t send-keys -t "$pane" Enter
    wait_for "the board" hides "V E L M A R O N Q U E"
    t send-keys -t "$pane" "$key"
    wait_for "the farewell screen after $key split by $gap ms" shows "Thank you for using"
    sleep "$(awk "BEGIN { print $gap / 1000 }")"
    in_program || fail "the rest of $key split by $gap ms ended the run"
    react_with q
    wait_for "the end of the run" shows "end-$key status=0"
    t send-keys -t "$pane" clear Enter
    echo "ok: the rest of $key split by $gap ms is no key"
done
# Mouse reports split the same way are the pointer's all the same: a cell
# copied with the second button, pasted by a drag.
t send-keys -t "$pane" -l "$link --gap=200 $program; echo end-pointer status=\$?"
t send-keys -t "$pane" Enter
wait_for "the title screen" shows "V E L M A R O N Q U E"
t send-keys -t "$pane" Enter R R R
wait_for "'#' at cell 1, 1" running_cell_is 1 1 "#"
for report in '2;21;3M' '2;21;3m' '0;23;3M' '32;24;3M' '32;25;3M' '0;25;3m'; do
    t send-keys -t "$pane" -l $'\e[<'"$report"
done
row_is() { [ "$(pane_line "$(screen_line 1)" | cut -c"$(screen_column 1)-$(screen_column 5)")" = "$1" ]; }
wait_for "the drag's cells through the slow link" row_is '# ###'
t send-keys -t "$pane" Escape
wait_for "the farewell screen" shows "Thank you for using"
react_with q
wait_for "the end of the run" shows "end-pointer status=0"
echo "ok: mouse reports split by a slow link click, copy and drag"
echo "PASS: the editor over a slow link"
