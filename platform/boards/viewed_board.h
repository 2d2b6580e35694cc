#pragma once

// The program's state as a host may read it, as plain data: the board, where
// the run stands, the cursor and the clipboard. The planner types a change
// from one such state to a wanted one.

#include <optional>

#include "platform/boards/board.h"

namespace glow {

// A cell's place; column and row count from 1, as on the screen's text grid.
struct BoardPosition {
    int column = 1;
    int row = 1;
    bool operator==(const BoardPosition&) const = default;
};

constexpr bool isBoardPosition(BoardPosition position) {
    return position.column >= 1 && position.column <= kBoardColumns && position.row >= 1 &&
           position.row <= kBoardRows;
}

enum class RunStage {
    beforeEditing,  // start-up and the title screen: a key only ends the title
    editing,        // the editor waits for a key
    outputView,     // the finished board shows: a key only goes back to editing
    farewell,       // the farewell screen and after: a key ends the run
};

struct ViewedBoard {
    Board board;
    RunStage stage = RunStage::beforeEditing;
    // While editing; the title screen parks it elsewhere.
    BoardPosition cursor{};
    // What A copied last; nothing before the first A (B then gives glyph 32
    // in colour 1).
    std::optional<BoardCell> clipboard{};
};

// Where the run stands and the cell under the cursor, without the rest of
// the board: cheap enough to read on every key.
struct CursorCell {
    RunStage stage = RunStage::beforeEditing;
    BoardPosition cursor{};
    BoardCell cell{};
};

// What a change is to leave behind. The clipboard is the cell the user
// copied last, none when the user has copied nothing yet.
struct WantedBoard {
    Board board;
    BoardPosition cursor;
    std::optional<BoardCell> clipboard;
};

}  // namespace glow
