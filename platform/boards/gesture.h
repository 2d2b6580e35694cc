#pragma once

// What the user does with the pointer, the pickers and the undo keys, and
// the boards a host opens, as plain data: entries of a host's input queue
// beside the key texts, each turned into keys by the planner when it
// reaches the front (platform/gestures/editor_hand.h).

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/boards/board.h"
#include "platform/boards/viewed_board.h"

namespace glow {

// The main button pressed and let go in one cell: the cursor goes there.
struct Click {
    BoardPosition cell;
    bool operator==(const Click&) const = default;
};

// The second button (a long press on touch): the cursor goes to the cell
// and copies it (A).
struct SecondClick {
    BoardPosition cell;
    bool operator==(const SecondClick&) const = default;
};

// The main button held while the pointer enters `cells`, in order: the
// cursor goes through each and pastes the clipboard (B) into it. A stroke
// is one step however many entries it takes: `continues` marks the cells
// of the stroke the entry before began.
struct Drag {
    std::vector<BoardPosition> cells;
    bool continues = false;
    bool operator==(const Drag&) const = default;
};

// A glyph or a colour taken from a picker, typed onto the current cell.
struct Pick {
    enum class Kind { glyph, colour };
    Kind kind = Kind::glyph;
    int value = 0;
    bool operator==(const Pick&) const = default;
};

struct Undo {
    bool operator==(const Undo&) const = default;
};
struct Redo {
    bool operator==(const Redo&) const = default;
};

// A board opened from a file or brought back: typed as one step. Where its
// run's keys were kept (a replay script's text), the history goes on back
// through that run's steps.
struct OpenBoard {
    std::shared_ptr<const Board> board;  // shared: queue entries stay small
    std::string keptKeys;
    bool operator==(const OpenBoard& other) const {
        return (board == other.board || (board && other.board && *board == *other.board)) &&
               keptKeys == other.keptKeys;
    }
};

using Gesture = std::variant<Click, SecondClick, Drag, Pick, Undo, Redo, OpenBoard>;

inline Gesture openedBoard(const Board& board, std::string keptKeys = {}) {
    return OpenBoard{std::make_shared<const Board>(board), std::move(keptKeys)};
}

// Whether a picker may offer the value: the 224 glyphs 32..255 and the 241
// colours a cell can hold.
constexpr bool isPickable(Pick pick) {
    return pick.kind == Pick::Kind::glyph ? isBoardGlyph(pick.value) : isBoardColour(pick.value);
}

}  // namespace glow
