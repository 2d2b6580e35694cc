#pragma once

// A run's history of steps made again from its kept keys, so that undo goes
// on back through the run whose board Ctrl+O brings back.

#include <optional>
#include <string_view>

#include "platform/board_view.h"

namespace glow {

// Replays `keptKeys` (a replay script's text: the run's keys, and its
// gestures where the journal holds them) on a scripted run and gives the
// steps it made, the last one done, and the board it left; nothing for a
// script that does not read or a run that fails.
std::optional<KeptRun> historyOfKeptKeys(std::string_view keptKeys);

}  // namespace glow
