#!/usr/bin/env bash
# Keeping the board in a tmux pane: a board painted before a hangup (a
# signal, a closed terminal) is offered by the next start and Ctrl+O brings
# it back, on the title screen and in the editor; a damaged kept board is
# named and left as it is; a file opens after the title screen, and so
# does a picture saved with Ctrl+S, with its board; a wrong
# command line says so in one line with status 2.
#
# Usage: keeping_tmux_test.sh PATH/TO/glowmarquint. Exit 77 (skipped)
# without tmux.
set -euo pipefail

wait_seconds=20
# shellcheck source=tests/terminal/tmux_session.sh
source "$(dirname "$0")/tmux_session.sh"

state="$work/state"
kept="$state/glowmarquint"
describe_failure() {
    echo "--- the pane:"
    t capture-pane -p -t "$pane" 2>&1 || true
    echo "--- kept:"
    ls -l "$kept" 2>&1 || true
}

board_starts() { [ "$(screen_cell 1 1)$(screen_cell 1 2)" = "$1" ]; }
kept_boards() { ls "$kept"/board-*.png 2>/dev/null | wc -l; }
kept_boards_are() { [ "$(kept_boards)" -eq "$1" ]; }

start_shell -u GLOWMARQUINT_KEEPING "XDG_STATE_HOME=$state" "XDG_PICTURES_DIR=$work"

run=0
# Starts the program from the shell with ARGUMENTS; its process id lands in
# $work/pid-N.
start_program() {
    run=$((run + 1))
    local line
    line="bash -c 'echo \$\$ >$work/pid-$run; exec $program $*'; echo end-$run status=\$?"
    t send-keys -t "$pane" -l "$line"
    t send-keys -t "$pane" Enter
    wait_for "the title screen" shows "V E L M A R O N Q U E"
}
expect_end() { wait_for "the end of run $run with status $1" shows "end-$run status=$1"; }
# Escape, then a key on the farewell screen: the run ends with status 0.
quit_editor() {
    t send-keys -t "$pane" Escape
    wait_for "the farewell screen" shows "Thank you for using"
    react_with Enter
    expect_end 0
}

# 1. The first start tells the terminal's own keys; painted, then a
# hangup: the board is kept, the keys beside it.
start_program
wait_for "the terminal's news" shows "New: paint with the mouse; Ctrl+P picks, Ctrl+U undoes"
t send-keys -t "$pane" Enter
wait_for "the editor" hides "V E L M A R O N Q U E"
t send-keys -t "$pane" R R R + + Right R
wait_for "the painted cells" board_starts '#!'
wait_for "the board kept" kept_boards_are 1
kill -HUP "$(cat "$work/pid-$run")"
expect_end 129
grep -q '^clock ' "$kept"/keys-*.replay || fail "the kept script has no clock line"
[ "$(grep -c ' key ' "$kept"/keys-*.replay)" = 8 ] || fail "the kept script does not hold the run's 8 keys"
echo "ok: a hangup keeps the board and the run's keys"

# 2. The next start offers it; Ctrl+O on the title screen types it in.
start_program
wait_for "the offer on the title screen" shows "Ctrl+O brings back the board of"
t send-keys -t "$pane" C-o
wait_for "the board back" board_starts '#!'
wait_for "the notice of it" shows "Brought back the board of"
echo "ok: Ctrl+O on the title screen brings the board back"

# 3. In the editor: the board on the screen is kept first, and the next
# Ctrl+O brings it back.
t send-keys -t "$pane" R
wait_for "the changed cell" board_starts '$!'
t send-keys -t "$pane" C-o
wait_for "the board before back" board_starts '#!'
# Presses of Ctrl+O closer together than a held key's repeat are one.
sleep 0.8
t send-keys -t "$pane" C-o
wait_for "the changed board back" board_starts '$!'
echo "ok: Ctrl+O in the editor keeps the board on the screen and brings it back next"
# A picture saved now carries the board (opened in 6).
t send-keys -t "$pane" C-s
saved_picture() { ls "$work"/glowmarquint-*.png >/dev/null 2>&1; }
wait_for "the saved picture" saved_picture

# 4. A closed terminal (a lost SSH link) keeps the board too.
closing_socket="$work/closing.socket"
start_server "$closing_socket"
command=$(printf '%q ' "${session_environment[@]}" bash -c "echo \$\$ >$work/pid-closing; exec $program")
closing() { tmux_on "$closing_socket" "$@"; }
closing new-session -d -x 80 -y 30 -s closing "$command"
closing_text() { closing capture-pane -p -t closing; }
closing_shows() { closing_text | grep -qF -- "$1"; }
wait_for "the title in the closing terminal" closing_shows "V E L M A R O N Q U E"
closing send-keys -t closing Enter
closing send-keys -t closing R R R R R
closing_cell() { [ "$(closing_text | sed -n 3p | cut -c21)" = '%' ]; }
wait_for "the cell painted in the closing terminal" closing_cell
# Closed within the second after the first key: the last keys are kept at
# the end of the run.
closing kill-server
closed_run_ended() { ! kill -0 "$(cat "$work/pid-closing")" 2>/dev/null; }
wait_for "the closed terminal's run to end" closed_run_ended
t send-keys -t "$pane" C-o
wait_for "the closed terminal's board" board_starts '%'
quit_editor
echo "ok: closing the terminal keeps the board"

# 5. A damaged kept board, the newest: named, left as it is.
damaged="$kept/board-999999-29991231-000000-1.png"
printf 'not a picture' >"$damaged"
touch -d '+1 hour' "$damaged"
start_program
wait_for "the damage named" shows "left as it is"
t send-keys -t "$pane" Enter R
quit_editor
[ "$(cat "$damaged")" = "not a picture" ] || fail "the damaged kept board was changed"
rm "$damaged"
echo "ok: a damaged kept board is named and left alone"

# 6. A file opens after the title screen.
cp "$(ls -t "$kept"/board-*.png | tail -1)" "$work/art.png"
start_program "$work/art.png"
wait_for "the file named on the title screen" shows "Opened $work/art.png"
t send-keys -t "$pane" Enter
wait_for "the opened board" board_starts '#!'
quit_editor
start_program "$(ls "$work"/glowmarquint-*.png)"
t send-keys -t "$pane" Enter
wait_for "the board of the saved picture" board_starts '$!'
quit_editor
echo "ok: a file opens after the title screen, a picture saved with Ctrl+S too"

# 7. A wrong command line: one line, status 2, the terminal untouched.
for arguments in "--bogus" "a.png b.png" "$work/missing.png" "$work"; do
    t send-keys -t "$pane" -l "$program $arguments 2>$work/said; echo wrong status=\$?"
    t send-keys -t "$pane" Enter
    wait_for "the refusal of '$arguments'" shows "wrong status=2"
    [ "$(wc -l <"$work/said")" = 1 ] || fail "'$arguments' gave: $(cat "$work/said")"
    t send-keys -t "$pane" -l "clear"
    t send-keys -t "$pane" Enter
    wait_for "a clear pane" hides "wrong status"
done
echo "ok: a wrong command line is refused in one line"

# 8. The steps survive a hangup: after Ctrl+O in the next run, undo goes on
# back through the hung-up run's steps (a drag among them, one step), and
# redo forth again.
start_program
t send-keys -t "$pane" Enter
wait_for "the editor" hides "V E L M A R O N Q U E"
t send-keys -t "$pane" X R R R
wait_for "the cell to copy" board_starts '#'
# Copied with the second button, pasted by a drag over cells 3 to 5 of row 1.
mouse() { t send-keys -t "$pane" -l "$(printf '\e[<%d;%d;%d%s' "$@")"; }
mouse 2 21 3 M
mouse 2 21 3 m
mouse 0 23 3 M
mouse 32 24 3 M
mouse 32 25 3 M
mouse 0 25 3 m
row_starts() { [ "$(pane_line 3 | cut -c21-25)" = "$1" ]; }
wait_for "the drag's cells" row_starts '# ###'
wait_for "the board kept" sh -c "grep -q drag '$kept'/keys-*.replay"
kill -HUP "$(cat "$work/pid-$run")"
expect_end 129
start_program
t send-keys -t "$pane" C-o
wait_for "the hung-up run's board back" row_starts '# ###'
t send-keys -t "$pane" C-u
wait_for "the drag undone" row_starts '#'
t send-keys -t "$pane" C-u
wait_for "the R run undone" row_starts ''
t send-keys -t "$pane" C-y
wait_for "the R run redone" board_starts '#'
quit_editor
echo "ok: after a hangup Ctrl+O brings back the run's steps for undo and redo"

echo "PASS: keeping the board in tmux"
