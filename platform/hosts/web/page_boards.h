#pragma once

// The page's boards as plain C++ (also built natively for the tests): a
// board read from a file the user opens in the page, and the choice of the
// kept board that Ctrl+O brings back.
//
// The browser does what it does best: it reads the file and decodes a
// picture's pixels; here the bytes and pixels become a board.

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/boards/board.h"
#include "platform/boards/board_format.h"

namespace glow {

// The largest file the page takes for a board (page_art.js says the same):
// ANSI art of a board is a few kilobytes, a picture of the screen some tens,
// and the page's memory is small.
inline constexpr std::size_t kLargestPageFile = 1024 * 1024;

// A file's bytes: a PNG's board chunk gives its board; a PNG of 320 x 200
// pixels without the chunk gives nothing (its pixels are to be read); any
// other file is read as ANSI art or terminal text. Throws BoardFormatError
// with the cause: empty, a PNG cut short, of another size or with a damaged
// board chunk, ANSI art that cannot be read.
std::optional<Board> boardOfPageFile(std::span<const std::uint8_t> bytes);

// A picture's pixels as the browser decoded them: RGBA, row by row. Throws
// BoardFormatError.
Board boardOfDecodedPicture(std::span<const std::uint8_t> rgba, int width, int height);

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
