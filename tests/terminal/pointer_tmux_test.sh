#!/usr/bin/env bash
# The pointer, the pickers, undo and redo and the board in words in a tmux
# pane, as a user paints: mouse reports (SGR, as tmux sends them) click, copy
# and drag over the centred drawing, a drag faster than the host reads
# leaves no gap, the pickers open beside the drawing or over it and take a
# click or the keys, Ctrl+U and Ctrl+Y take the steps back and forth. At
# every checkpoint the pane's board (in the output view, without the
# cursor) and the board of a picture saved with Ctrl+S are those the replay
# tool gives for the same gestures. Clicks outside the board, on the title
# and farewell screens do nothing; in the output view one only goes back to
# editing. At the end no mouse mode is left on.
#
# Usage: pointer_tmux_test.sh PATH/TO/glowmarquint PATH/TO/glowmarquint-replay.
# Exit 77 (skipped) without tmux.
set -euo pipefail

replay=$(realpath "$2")
# shellcheck source=tests/terminal/tmux_session.sh
source "$(dirname "$0")/tmux_session.sh"

pictures="$work/pictures"
mkdir "$pictures"
start_shell "XDG_PICTURES_DIR=$pictures"

# The same gestures as a replay script, a line for each, a twentieth of a
# second apart.
gestures="$work/gestures.replay"
: >"$gestures"
step=0
also() {
    step=$((step + 5))
    printf '%d.%02d %s\n' $((step / 100)) $((step % 100)) "$*" >>"$gestures"
}

# The drawing's top-left cell in the pane, which changes with its size.
left=21
top=3
# A mouse report: BUTTON (0 the main one, 2 the second, 32 added while it
# moves, 64 the wheel), the board cell COLUMN ROW, M for a press or a
# motion and m for a release.
report() { t send-keys -t "$pane" -l "$(printf '\e[<%d;%d;%d%s' "$1" "$2" "$3" "$4")"; }
on_cell() { report "$1" $((left + $2 - 1)) $((top + $3 - 1)) "$4"; }
click() {
    on_cell 0 "$1" "$2" M
    on_cell 0 "$1" "$2" m
}
# drag C R C R ...: pressed on the first cell, moved onto the others, let go.
drag() {
    on_cell 0 "$1" "$2" M
    shift 2
    while (($# > 2)); do
        on_cell 32 "$1" "$2" M
        shift 2
    done
    on_cell 32 "$1" "$2" M
    on_cell 0 "$1" "$2" m
}
keys() { t send-keys -t "$pane" "$@"; }

# The board as the pane shows it and as text of the replay tool's .txt
# snapshot, the colours left out: 23 lines of 40 cells, blanks trimmed.
pane_board() {
    pane_text | sed -n "${top},$((top + 22))p" | cut -c"${left}-$((left + 39))" | sed 's/ *$//'
}
board_of_text() { sed 's/\x1b\[[0-9;]*m//g; s/ *$//' "$1"; }
# The replay tool's board after the gestures so far.
expected_board() {
    cp "$gestures" "$work/$1.replay"
    echo "$((step / 100 + 1)).00 snapshot $work/$1.txt" >>"$work/$1.replay"
    "$replay" "$work/$1.replay" >/dev/null 2>&1 || true
    [ -s "$work/$1.txt" ] || fail "the replay tool made no board for $1"
}
pictures_saved() { find "$pictures" -name 'glowmarquint-*.png' | wc -l; }
saved_count_is() { [ "$(pictures_saved)" -eq "$1" ]; }
shows_board() { [ "$(pane_board)" = "$(board_of_text "$work/$1.txt")" ]; }

# checkpoint NAME: the pane's board in the output view and the saved
# picture's board chunk against the replay tool's, then back to editing.
checkpoint() {
    local name=$1 saved picture
    keys Space
    also key Space
    expected_board "$name"
    wait_for "the board of '$name' as the replay tool gives it" shows_board "$name"
    saved=$(pictures_saved)
    keys C-s
    wait_for "the picture of '$name'" saved_count_is $((saved + 1))
    picture=$(ls -t "$pictures"/glowmarquint-*.png | head -1)
    printf '0.10 key Enter\n1.00 snapshot %s\n' "$work/$name-saved.txt" >"$work/$name-saved.replay"
    "$replay" --open "$picture" "$work/$name-saved.replay" >/dev/null 2>&1 || true
    cmp -s "$work/$name.txt" "$work/$name-saved.txt" ||
        fail "the saved picture of '$name' holds another board than the replay tool's"
    keys Space
    also key Space
    echo "ok: $name, as the replay tool gives it"
}

run_program() {
    t send-keys -t "$pane" -l "stty -g >$work/modes-before; $program; echo end status=\$?; stty -g >$work/modes-after"
    t send-keys -t "$pane" Enter
    wait_for "the title screen" shows "V E L M A R O N Q U E"
}
mouse_modes() { t display -p -t "$pane" '#{mouse_button_flag}#{mouse_sgr_flag}#{mouse_any_flag}'; }
pointer_on() { [ "$(mouse_modes)" = 111 ]; }

run_program
wait_for "the pointer reported" pointer_on

# On the title screen the pointer does nothing.
click 5 5
drag 2 2 3 3
also click 5 5
also drag 2 2 3 3
keys Enter
also key Enter
wait_for "the editor" hides "V E L M A R O N Q U E"

# R three times, the cell copied with the second button, two drags (the
# second given as its ends alone, faster than the host reads), and the
# wheel, which does nothing.
keys R R R
also key R
also key R
also key R
on_cell 2 1 1 M
on_cell 2 1 1 m
also secondclick 1 1
drag 3 3 4 3 5 3 6 3
also drag 3 3 4 3 5 3 6 3
drag 3 5 7 9
also drag 3 5 4 6 5 7 6 8 7 9
on_cell 64 10 10 M
# The pickers beside the drawing: the keys take one, a click another; the
# colour picker after Ctrl+P again.
keys C-p
wait_for "the glyph picker beside the drawing" shows "Glyph 35"
keys Right Enter
also pick glyph 36
wait_for "the picker closed" hides "Glyph 3"
keys C-p
wait_for "the glyph picker again" shows "Glyph 36"
report 0 63 5 M
report 0 63 5 m
also pick glyph 65
keys C-p
wait_for "the glyph picker a third time" shows "Glyph 65"
keys C-p
wait_for "the colour picker" shows "Colour 15"
report 0 65 3 M
report 0 65 3 m
also pick colour 4
wait_for "the colour picker closed" hides "Colour"
checkpoint painted

keys C-u
also undo
keys C-u
also undo
checkpoint undone
keys C-y
also redo
checkpoint redone

# Off the board (the margin, row 24) nothing happens; in the output view a
# click only goes back to editing. The board in words then names the cell
# the cursor stands on.
report 0 10 10 M
report 0 10 10 m
on_cell 0 5 24 M
on_cell 0 5 24 m
keys Space
also key Space
click 10 10
also click 10 10
keys C-d
wait_for "the board in words turned on" shows "Board in words on"
keys Left Right
also key Left
also key Right
wait_for "the cell in words on the row below the drawing" \
    sh -c "tmux -N -S '$socket' capture-pane -p -t '$pane' | sed -n 28p | grep -qF 'column 7, row 9: latin capital letter a, 65; colour 15, white'"
echo "ok: off the board nothing, in the output view back to editing, the board in words"

# Too narrow for the pickers beside it: over the drawing's right half, away
# from the cursor.
# The drawing moved when its top-left cell shows the '#' painted first.
drawn_from() { [ "$(pane_line "$top" | cut -c"$left")" = "#" ]; }
t resize-window -t "$pane" -x 60 -y 30
left=11
wait_for "the drawing in 60 x 30" drawn_from
keys C-p
wait_for "the glyph picker over the drawing" shows "Glyph 65"
report 0 37 5 M
report 0 37 5 m
also pick glyph 66
wait_for "the picker closed over the drawing" hides "Glyph 6"
checkpoint narrow

# 80 x 24: the drawing from the top row, the words on the last; the copied
# cell painted there.
t resize-window -t "$pane" -x 80 -y 24
left=21
top=1
wait_for "the drawing in 80 x 24" drawn_from
drag 5 5 6 5
also drag 5 5 6 5
wait_for "the drag's last cell in words on row 24" \
    sh -c "tmux -N -S '$socket' capture-pane -p -t '$pane' | sed -n 24p | grep -qF 'column 6, row 5: number sign, 35'"
checkpoint small

# On the farewell screen the pointer does nothing, and the run ends with the
# shell's modes and no mouse mode on.
keys Escape
wait_for "the farewell screen" shows "Thank you for using"
sleep 0.3
click 5 5
sleep 0.2
shows "Thank you for using" || fail "a click ended the farewell screen"
react_with q
wait_for "the end of the run" shows "end status=0"
wait_for "the modes after the run" test -s "$work/modes-after"
cmp -s "$work/modes-before" "$work/modes-after" || fail "the terminal modes changed"
[ "$(mouse_modes)" = 000 ] || fail "a mouse mode is left on: $(mouse_modes)"
echo "ok: the farewell screen takes no click, and the mouse modes are off after the run"

echo "PASS: painting with the pointer and the pickers in tmux"
