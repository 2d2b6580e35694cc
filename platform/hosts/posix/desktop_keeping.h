#pragma once

// Where the window and terminal hosts keep boards: the kept boards' folder
// (kept_boards_folder.h), written on a thread of its own
// (keeping_thread.h); nowhere with GLOWMARQUINT_KEEPING=off.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/keeping/board_keeping.h"

namespace glow {

KeepingPlace desktopKeepingPlace();
// In `folder`, for tests.
KeepingPlace desktopKeepingPlace(const std::filesystem::path& folder);

// What BoardKeeping::finish says after the run, as one line on standard
// error: the user reads it once the display or terminal is given back.
void reportLastKeep(const std::optional<std::string>& failure);

}  // namespace glow
