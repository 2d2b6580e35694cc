#pragma once

// Boards kept in files: the error every reader of a board's file format
// throws, its message the cause in plain words ("the board chunk is cut
// short"); readers of files put the file's name in front. And a board as a
// reader gives it, with what it had to leave out or change.

#include <stdexcept>
#include <string>

#include "platform/boards/board.h"

namespace glow {

class BoardFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BoardReading {
    Board board;
    // What the board does not show of the file, for the opening's notice
    // ("80 x 50 art: the left 40 x 23 shown"); empty where it shows it all.
    std::string note;
};

}  // namespace glow
