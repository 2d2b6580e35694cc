#pragma once

// Where the page keeps boards: the page's script's store (page_art.js), as
// the web host's PageBoardStorage sees it.

#include "platform/keeping/board_keeping.h"

namespace glow {

// The page's storage, or none where the browser keeps no data for it.
KeepingPlace pageKeepingPlace();

}  // namespace glow
