#pragma once

// The one planner of every change a host types for the user (opening a
// board, bringing one back, undo and redo, picks and the pointer): the keys
// that take the program from the state the host reads to a wanted board,
// cursor and clipboard, so that every host shows exactly what the program
// draws. Hosts queue them ahead of the user's later keys.

#include <stdexcept>
#include <vector>

#include "platform/boards/board.h"
#include "platform/boards/viewed_board.h"
#include "platform/keyboard/keys.h"

namespace glow {

class BoardOutOfRange : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The keys, in order:
// - on the title screen or in the output view F1, a key without a command,
//   which only ends them (the title leaving the cursor at (1, 1));
// - the cells that differ from the wanted ones, reached by the arrows in
//   sweeps along the rows or the columns, each stepped with R, L, + and -
//   from its value, or pasted with B and stepped from the clipboard; X first
//   where blanking the whole board saves keys;
// - A where a copy saves keys later, and then, to put the clipboard back, A
//   once more on a cell that holds the wanted clipboard;
// - the arrows to the wanted cursor.
// The fewest keys of these ways. With no wanted clipboard (the user copied
// nothing yet) neither A nor B is typed and the clipboard stays as it is;
// else it ends as the wanted one. On the farewell screen no key reaches the
// board: there are none. Throws BoardOutOfRange for a wanted cell, cursor or
// clipboard outside the editor's ranges.
std::vector<KeyText> planKeys(const ViewedBoard& now, const WantedBoard& wanted);

// Whether every cell holds what the editor's ranges allow (isBoardCell).
bool isTypableBoard(const Board& board);

// How many + or - steps take a cell from one colour to the other: the colours
// 16..19 are skipped, as the editor's corrections skip them.
int colourSteps(int from, int to);

// How many R, L, + and - take a cell from one value to the other.
int valueSteps(BoardCell from, BoardCell to);

}  // namespace glow
