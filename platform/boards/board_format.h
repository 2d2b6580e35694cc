#pragma once

// Boards kept in files: the error every reader of a board's file format
// throws, its message the cause in plain words ("the board chunk is cut
// short"); readers of files put the file's name in front.

#include <stdexcept>

namespace glow {

class BoardFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace glow
