#pragma once

// The page's boards as plain C++ (also built natively for the tests): a
// board read from a file the user opens in the page.
//
// The browser does what it does best: it reads the file and decodes a
// picture's pixels; here the bytes and pixels become a board.

#include <cstdint>
#include <optional>
#include <span>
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

}  // namespace glow
