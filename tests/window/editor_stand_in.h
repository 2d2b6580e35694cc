#pragma once

// A stand-in for the program in tests of the window host alone: the state
// that the keys the host returns would leave in the editor (the arrows, R,
// L and A), read by the host's hand as it reads the program's, so that
// gestures, undo and redo plan their keys as they do in a run.

#include <algorithm>

#include "platform/board_view.h"
#include "platform/keyboard/keys.h"

namespace glow::test {

struct EditorStandIn {
    ViewedBoard viewed{Board{}, RunStage::editing, {1, 1}, std::nullopt};

    void take(const KeyText& key) {
        BoardPosition& cursor = viewed.cursor;
        BoardCell& cell = viewed.board.at(cursor.column, cursor.row);
        if (key == extendedKey(scan::kLeft)) cursor.column = std::max(1, cursor.column - 1);
        if (key == extendedKey(scan::kRight)) cursor.column = std::min(kBoardColumns, cursor.column + 1);
        if (key == extendedKey(scan::kUp)) cursor.row = std::max(1, cursor.row - 1);
        if (key == extendedKey(scan::kDown)) cursor.row = std::min(kBoardRows, cursor.row + 1);
        if (key == "r" || key == "R") cell.glyph = static_cast<std::uint8_t>(std::min(255, cell.glyph + 1));
        if (key == "l" || key == "L") cell.glyph = static_cast<std::uint8_t>(std::max(32, cell.glyph - 1));
        if (key == "a" || key == "A") viewed.clipboard = cell;
        // A fresh run's B gives glyph 32 in colour 1.
        if (key == "b" || key == "B") cell = viewed.clipboard.value_or(BoardCell{32, 1});
    }

    BoardHandling handling() {
        BoardHandling handling;
        handling.view = [this] { return viewed; };
        return handling;
    }
};

}  // namespace glow::test
