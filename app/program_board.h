#pragma once

// The board's values as the program holds them right now, read from its
// state without changing it.

#include "editor/program.h"
#include "platform/board_view.h"
#include "platform/boards/board.h"

namespace glow {

Board boardOfProgram(const ProgramState& state);

// The board, the cursor, the clipboard and the run's stage, as the hosts
// see them.
ViewedBoard viewBoard(const Program& program);
CursorCell viewCursorCell(const Program& program);

// Both views of `program`, with `opened` and `keptHistory`, for a host.
BoardHandling boardHandlingOf(const Program& program, std::optional<OpenedBoard> opened = std::nullopt,
                              KeptHistory keptHistory = nullptr);

}  // namespace glow
