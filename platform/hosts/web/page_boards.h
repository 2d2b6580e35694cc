#pragma once

// The page's boards as plain C++ (also built natively for the tests): the
// choice of the kept board that Ctrl+O brings back. A file the user opens
// is read by the rule of every host, platform/boards/board_files.h.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/boards/board.h"

namespace glow {

// A board kept in the page's storage, as the page found it: its bytes (the
// board chunk's data) or nothing where they could not be read, and when it
// was kept, in milliseconds since 1970 (0: not known).
struct KeptBoardEntry {
    std::optional<std::vector<std::uint8_t>> bytes;
    std::int64_t keptAtMs = 0;
};

struct KeptBoardOffer {
    std::optional<Board> board;
    std::int64_t keptAtMs = 0;
    // The cause, where an entry newer than the board offered is damaged.
    std::optional<std::string> damage;
    std::int64_t damagedKeptAtMs = 0;
};

// The newest kept board that reads and differs from `unlike`, and the
// newest damaged entry newer than it. `entries` in any order.
KeptBoardOffer newestKeptBoard(const std::vector<KeptBoardEntry>& entries, const Board& unlike);

// "Ctrl+O brings back the board of 21 Dec 14:32": the offer's time after
// `opening`, then what is damaged; the damage alone without a board.
std::string keptBoardNotice(const std::string& opening, const KeptBoardOffer& offer);

}  // namespace glow
