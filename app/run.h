#pragma once

#include <optional>

#include "platform/board_view.h"
#include "platform/host.h"

namespace glow {

// Runs the whole program on `host` and turns the end of the run into the
// process's exit status: 0 at the normal end, the host's status when the run
// was stopped from outside, 1 after a rejected screen call or a host failure
// (with one line on standard error). The host is restored in every case,
// while it can still look at the program's board. `opened`: a board the
// host types in after the title key; `keptHistory`: how the steps of a kept
// run come back (historyOfKeptKeys where runs keep their keys).
// `boardInWords`: the board in words from the start.
int runProgram(Host& host, std::optional<OpenedBoard> opened = std::nullopt,
               KeptHistory keptHistory = nullptr, bool boardInWords = false);

// Prints "glowmarquint: error: WHAT" on standard error.
void reportError(const char* what);

}  // namespace glow
