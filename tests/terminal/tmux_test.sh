#!/usr/bin/env bash
# The editor in a tmux pane, as a user at a terminal sees it: the title
# screen's texts and colours, resizing (80 x 24 shows the whole picture),
# keys typed onto the board, saving pictures with Ctrl+S, a paste of command
# keys that leaves the board alone, a pane too low for the board, quitting with Escape and a key,
# suspending, being stopped and continued from outside, being stopped by
# signals and closing the terminal. After each run the pane must show the
# shell again with its cursor and terminal modes. Every check waits for what
# it looks for: the block cursor blinks, and the machine may be busy.
#
# Usage: tmux_test.sh PATH/TO/glowmarquint. Exit 77 (skipped) without tmux.
set -euo pipefail

# shellcheck source=tests/terminal/tmux_session.sh
source "$(dirname "$0")/tmux_session.sh"

describe_failure() {
    echo "--- the pane, with colours:"
    t capture-pane -p -e -t "$pane" 2>&1 | cat -v || true
}

pane_line_with_colours() { t capture-pane -p -e -t "$pane" | sed -n "$1p"; }
# The alternate screen, the cursor, and the pointer reported (button
# events, SGR encoding).
pane_state() { t display -p -t "$pane" '#{alternate_on} #{cursor_flag} #{mouse_button_flag}#{mouse_sgr_flag}'; }
in_program() { [ "$(pane_state)" = "1 0 11" ]; }
in_shell() { [ "$(pane_state)" = "0 1 00" ]; }
# The foreground and background ("R;G;B R;G;B", "default" where unset) of
# the cell at LINE, COLUMN, read from the pane's text with its colours.
cell_colours() {
    pane_line_with_colours "$1" | LC_ALL=C awk -v want="$2" '
        function colour(p, i) { return p[i + 2] ";" p[i + 3] ";" p[i + 4] }
        {
            fg = "default"; bg = "default"; column = 0; n = length($0)
            for (i = 1; i <= n; i++) {
                c = substr($0, i, 1)
                if (c == "\033" && substr($0, i + 1, 1) == "[") {
                    end = i + 2
                    while (end <= n && substr($0, end, 1) !~ /[@-~]/) end++
                    if (substr($0, end, 1) == "m") {
                        count = split(substr($0, i + 2, end - i - 2), p, /[;:]/)
                        if (count == 0) { fg = "default"; bg = "default" }
                        for (k = 1; k <= count; k++) {
                            if (p[k] == "" || p[k] == 0) { fg = "default"; bg = "default" }
                            else if (p[k] == 39) fg = "default"
                            else if (p[k] == 49) bg = "default"
                            else if ((p[k] == 38 || p[k] == 48) && p[k + 1] == 2) {
                                if (p[k] == 38) fg = colour(p, k); else bg = colour(p, k)
                                k += 4
                            } else if ((p[k] == 38 || p[k] == 48) && p[k + 1] == 5) {
                                if (p[k] == 38) fg = "x" p[k + 2]; else bg = "x" p[k + 2]
                                k += 2
                            }
                        }
                    }
                    i = end
                    continue
                }
                # A UTF-8 continuation byte belongs to the character before.
                if (c >= "\200" && c < "\300") continue
                column++
                if (column == want) { print fg " " bg; exit }
            }
        }'
}

# TEXT on LINE of the pane is in the 24-bit foreground colour RGB.
line_has_colour() {
    local line=$1 rgb=$2 text=$3 column
    column=$(pane_line "$line" | awk -v text="$text" '{ print index($0, text) }')
    [ "${column:-0}" -gt 0 ] && [ "$(cell_colours "$line" "$column" | cut -d' ' -f1)" = "$rgb" ]
}

pictures="$work/pictures"
mkdir "$pictures"
start_shell "XDG_PICTURES_DIR=$pictures"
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
    in_program || fail "the program runs without the alternate screen, the pointer or with the cursor shown"
}

# The run ended with STATUS and the pane is the shell's again. NAME tells
# which end marker and modes to look at (default: this run's).
expect_shell_back() {
    local status=$1 name=${2:-$run}
    wait_for "the end of run $name" shows "end-$name status=$status"
    wait_for "the modes after run $name" test -s "$work/modes-after-$name"
    in_shell || fail "after run $name the pane is not the shell's with its cursor shown, no pointer ($(pane_state))"
    cmp -s "$work/modes-before-$run" "$work/modes-after-$name" || fail "the terminal modes changed in run $name"
    hides "V E L M A R O N Q U E" || fail "the title screen is still in the pane"
    hides "Thank you for using" || fail "the farewell screen is still in the pane"
    echo "ok: run $name ended with status $status and gave the shell back"
}

# fg_to_the_end NAME CHECK...: brings the stopped program back with fg, waits
# until CHECK holds (its picture drawn again), then runs it to its end, which
# expect_shell_back looks at under the name RUN-NAME.
fg_to_the_end() {
    local name=$1
    shift
    t send-keys -t "$pane" -l "fg; echo end-$run-$name status=\$?; stty -g >$work/modes-after-$run-$name"
    t send-keys -t "$pane" Enter
    wait_for "the picture back after fg" "$@"
    t send-keys -t "$pane" Enter
    wait_for "the board after fg" hides "V E L M A R O N Q U E"
    t send-keys -t "$pane" Escape
    wait_for "the farewell screen after fg" shows "Thank you for using"
    react_with Enter
    expect_shell_back 0 "$run-$name"
}

heading_on_line() { [ "$(pane_line "$1")" = "$(printf '%20s%s' '' '         V E L M A R O N Q U E')" ]; }
background_black() { [ "$(cell_colours "$1" 30 | cut -d' ' -f2)" = "0;0;0" ]; }

# 1. The title screen, centred and in its colours.
start_program
wait_for "the heading on line 5 from column 30" heading_on_line 5
wait_for "a light green heading (colour 10)" line_has_colour 5 "85;255;85" "V E L M"
wait_for "a light cyan credit (colour 11)" line_has_colour 8 "85;255;255" "Brought to you"
wait_for "CONTROLS in brown (colour 6)" line_has_colour 10 "170;85;0" "CONTROLS:"
wait_for "the legend in colour 169" line_has_colour 11 "81;113;89" "Arrow keys"
wait_for "the prompt in colour 143" line_has_colour 22 "69;113;56" "PRESS ANY BUTTON"
wait_for "a black background" background_black 5
echo "ok: title screen texts, place and colours"

# 2. Too small a pane asks to be enlarged and says how to quit; 80 x 24, the
# size of many terminals, shows the whole picture from its top row; grown
# again, the picture is centred.
t resize-window -t "$pane" -x 36 -y 20
wait_for "the request to enlarge" shows "Please enlarge the terminal to"
wait_for "the way to quit" shows "Escape three times quits."
t resize-window -t "$pane" -x 80 -y 24
wait_for "the heading on line 3 in 80 x 24" heading_on_line 3
wait_for "the prompt on line 20 in 80 x 24" line_has_colour 20 "69;113;56" "PRESS ANY BUTTON"
t resize-window -t "$pane" -x 80 -y 30
wait_for "the heading centred after growing" heading_on_line 5
echo "ok: resizing"

# 3. Keys onto the board: R three times makes the top-left cell '#' (35).
t send-keys -t "$pane" Enter
wait_for "the board" hides "V E L M A R O N Q U E"
t send-keys -t "$pane" R R R Right Down
wait_for "'#' at the top-left cell" screen_cell_is 1 1 "#"
wait_for "a white '#' (colour 15)" line_has_colour "$(screen_line 1)" "255;255;255" "#"
# Ctrl+C, Ctrl+Z, Ctrl+Q and Ctrl+\ are keys, not signals or flow control:
# the program takes the R after them.
t send-keys -t "$pane" C-c C-z C-q 'C-\' R - Left
wait_for "'!' at cell 2, 2" screen_cell_is 2 2 "!"
wait_for "'!' in yellow: colour 15 less one (14)" line_has_colour "$(screen_line 2)" "255;255;85" "!"
in_program || fail "a control key stopped the program"
echo "ok: keys onto the board, control keys reach the program"

# Ctrl+S saves a picture, a held one (its repeats come at once) only one;
# the notice under the picture names the file.
pictures_saved() { find "$pictures" -name 'glowmarquint-*.png' | wc -l; }
saved_count_is() { [ "$(pictures_saved)" -eq "$1" ]; }
t send-keys -t "$pane" C-s C-s C-s
wait_for "the notice of the picture saved" shows "Saved $pictures/glowmarquint-"
saved_count_is 1 || fail "a held Ctrl+S saved $(pictures_saved) pictures"
[ "$(head -c 8 "$(find "$pictures" -name '*.png')" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
    fail "the picture is no PNG file"
t send-keys -t "$pane" R C-s
wait_for "a second picture after a change" saved_count_is 2
in_program || fail "saving stopped the program"
echo "ok: Ctrl+S saves pictures, a held one once, with a notice"

# A paste of command keys (X clears the board, Escape and a key end the
# run) changes nothing; the key typed after it shows it was read.
t set-buffer -b commands "xX+-RRRAB"$'\e'"q"
t paste-buffer -p -b commands -t "$pane"
t send-keys -t "$pane" R
wait_for "the key after the paste" screen_cell_is 2 1 '"'
screen_cell_is 1 1 "#" || fail "the paste changed the top-left cell"
screen_cell_is 2 2 "!" || fail "the paste changed cell 2, 2"
in_program || fail "the paste ended the program"
echo "ok: a paste of command keys leaves the board as it was"

# In a pane one row too low for the board the request stands still while the
# cursor blinks under it, and a key typed meanwhile waits for the board to
# be shown again.
t resize-window -t "$pane" -x 80 -y 22
wait_for "the request in 80 x 22" shows "Please enlarge the terminal to 40 x 23. Escape three times quits."
for sample in 1 2 3 4 5 6; do
    sleep 0.2
    shows "Please enlarge" || fail "the request gave way to the blinking cursor (sample $sample)"
done
t send-keys -t "$pane" R
sleep 0.3
t resize-window -t "$pane" -x 80 -y 30
wait_for "the R typed while the board was hidden" screen_cell_is 2 1 '#'
echo "ok: a pane too low asks for room steadily and keeps the keys typed meanwhile"

# 4. Escape (told apart from a sequence by the pause) and any key end the run.
t send-keys -t "$pane" Escape
wait_for "the farewell screen" shows "Thank you for using"
react_with q
expect_shell_back 0

# 5. Suspended from outside, the shell gets its screen and modes back; fg
# brings the picture back.
start_program
kill -TSTP "$(cat "$work/pid-$run")"
expect_shell_back $((128 + $(kill -l TSTP)))
title_back() { in_program && shows "V E L M A R O N Q U E"; }
fg_to_the_end resumed title_back

# Stopped and continued from outside: the shell takes the terminal over, and
# the program, continued in the background, is held back (SIGTTOU) until fg
# gives it the terminal again; then it draws its picture anew.
start_program
pid=$(cat "$work/pid-$run")
kill -STOP "$pid"
wait_for "the shell's report of the stop" shows "Stopped"
kill -CONT "$pid"
held_back() { [[ "$(ps -o stat= -p "$pid")" == T* ]]; }
wait_for "the program held back in the background" held_back
picture_back() { in_program && hides "Stopped" && shows "V E L M A R O N Q U E"; }
fg_to_the_end continued picture_back

# 6. Stopped by signals from outside: 128 + the signal, the shell back. A
# crash gives the terminal back too and dies of its signal.
# Signals that end a process by default give the terminal back first.
for signal in TERM HUP INT SEGV ABRT USR1 USR2 ALRM VTALRM XCPU XFSZ PROF; do
    start_program
    kill -"$signal" "$(cat "$work/pid-$run")"
    expect_shell_back $((128 + $(kill -l "$signal")))
done

# 7. Closing the terminal is a hangup, status 129, every time: whether the
# hangup signal or the end of input comes first (with SIGHUP ignored, as
# under nohup, only the end of input comes).
# Each in a tmux server of its own: tmux 3.3 fails on a new window once
# window-size is manual, as the main one has it.
closing() { tmux_on "$closing_socket" "$@"; }
for attempt in 1 2 3; do
    for hup in default ignored; do
        name="closed-$hup-$attempt"
        closing_socket="$work/$name.socket"
        start_server "$closing_socket"
        # bash takes its own hangup only after the program ended; what it
        # ignores, the program inherits.
        trap_hup="trap 'echo' HUP"
        [ "$hup" = ignored ] && trap_hup="trap '' HUP"
        command=$(printf '%q ' "${session_environment[@]}" bash -c \
            "$trap_hup; $program; echo \$? >$work/$name")
        closing new-session -d -x 80 -y 30 -s "$name" "$command"
        wait_for "the title screen in $name" \
            sh -c "tmux -N -S '$closing_socket' capture-pane -p -t '$name' | grep -qF 'V E L M A R O N Q U E'"
        closing kill-server
        wait_for "the status of run $name" test -s "$work/$name"
        [ "$(cat "$work/$name")" = 129 ] || fail "closing the terminal ($name) gave status $(cat "$work/$name")"
    done
done
echo "ok: closing the terminal gives status 129"

# 8. A terminal that cannot place the cursor: one line, status 1.
t send-keys -t "$pane" -l "TERM=dumb $program 2>$work/dumb-errors; echo dumb status=\$?"
t send-keys -t "$pane" Enter
wait_for "the refusal of TERM=dumb" shows "dumb status=1"
[ "$(cat "$work/dumb-errors")" = "glowmarquint: error: cannot start: no display (DISPLAY and WAYLAND_DISPLAY are not set), and the terminal (TERM=dumb) cannot place the cursor" ] ||
    fail "TERM=dumb gave: $(cat "$work/dumb-errors")"
echo "ok: TERM=dumb is refused in one line"

echo "PASS: the editor in tmux"
