#pragma once

// The board's values as the program holds them right now, read from its
// state without changing it.

#include "editor/program.h"
#include "platform/board.h"

namespace glow {

Board boardOfProgram(const ProgramState& state);

}  // namespace glow
