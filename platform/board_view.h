#pragma once

// What a host may know of the program's board: a read-only look at its
// values, its cursor and clipboard and at where the run stands, handed over
// by the entry point, and a board to open after the title screen. Hosts
// keep, save and type boards with it; the program itself never learns of
// it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/boards/board.h"
#include "platform/boards/edit_history.h"
#include "platform/boards/viewed_board.h"

namespace glow {

// Called on the program's thread, between the program's calls.
using BoardView = std::function<ViewedBoard()>;
// The same for the cursor's cell alone.
using CursorView = std::function<CursorCell()>;

// A run's steps rebuilt from the keys it kept (a replay script's text),
// its last step the last done, and the board those keys leave: the steps
// are that board's history only where it is the board brought back.
struct KeptRun {
    EditHistory history;
    Board board;
};
// Nothing for a script that does not read.
using KeptHistory = std::function<std::optional<KeptRun>(std::string_view keptKeys)>;

// A board read from a file, to be typed in after the title key.
struct OpenedBoard {
    Board board;
    std::string name;  // the file as the user named it
    // What the board does not show of the file, for the opening's notice.
    std::string note = {};
};

struct BoardHandling {
    BoardView view;
    std::optional<OpenedBoard> opened;
    KeptHistory keptHistory{};
    CursorView cursorView{};
    // The user asked for the board in words from the start (--words); the
    // host's own key (Ctrl+D) turns it on and off.
    bool boardInWords = false;
};

}  // namespace glow
