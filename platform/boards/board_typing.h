#pragma once

// A board put back by typing it: the keys that make the editor paint a given
// board, whatever board, cursor and clipboard it holds, so that every host
// shows exactly what the program draws. Hosts queue them like the user's own
// keys.

#include <stdexcept>
#include <vector>

#include "platform/boards/board.h"
#include "platform/keyboard/keys.h"

namespace glow {

class BoardOutOfRange : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The keys, in order:
// - F1, which the editor takes as a key without a command; it ends the
//   title screen or the output view if either is showing, so the keys may be
//   queued at any time after the program's start up to its farewell screen;
// - X: the current cell and then the whole board blank (glyph 32, colour 15);
// - Left and Up until the cursor stands at (1, 1) wherever it stood;
// - for each cell that is not blank, row by row and each row in turn from the
//   left and from the right: the arrows to it, then either R and + steps from
//   blank or B (the clipboard, copied earlier with A) and the steps from the
//   copied cell, whichever is shorter; A where copying saves keys later;
// - the arrows back to (1, 1).
// Throws BoardOutOfRange for a cell outside the editor's ranges (isBoardCell).
std::vector<KeyText> boardTypingKeys(const Board& board);

// How many + or - steps take a cell from one colour to the other: the colours
// 16..19 are skipped, as the editor's corrections skip them.
int colourSteps(int from, int to);

}  // namespace glow
