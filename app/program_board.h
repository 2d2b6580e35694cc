#pragma once

// The board's values as the program holds them right now, read from its
// state without changing it.

#include "editor/program.h"
#include "platform/board_view.h"
#include "platform/boards/board.h"

namespace glow {

Board boardOfProgram(const ProgramState& state);

// The board and the run's stage, as the hosts see them.
ViewedBoard viewBoard(const Program& program);

}  // namespace glow
