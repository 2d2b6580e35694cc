#pragma once

// What a host may know of the program's board: a read-only look at its
// values and at where the run stands, handed over by the entry point, and a
// board to open after the title screen. Hosts keep and save boards with it;
// the program itself never learns of it.

#include <functional>
#include <optional>
#include <string>

#include "platform/boards/board.h"

namespace glow {

enum class RunStage {
    beforeEditing,  // start-up and the title screen
    editing,        // the editor, the output view included
    farewell,       // the farewell screen and after
};

struct ViewedBoard {
    Board board;
    RunStage stage = RunStage::beforeEditing;
};

// Called on the program's thread, between the program's calls.
using BoardView = std::function<ViewedBoard()>;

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
};

}  // namespace glow
