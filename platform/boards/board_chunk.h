#pragma once

// The board chunk: a board's values carried in the pictures of the screen
// that the program saves, in a PNG chunk of its own that other programs
// ignore and keep. Its name, glBd, makes it ancillary (g), private (l) and
// safe to copy (d) by the PNG chunk naming rules. Its data:
//
//   byte 0       the layout's version, 1
//   bytes 1, 2   the board's width and height in cells, 40 and 23
//   then         two bytes a cell, row by row from the top-left cell: the
//                glyph code (32..255), then the colour number (1..15, 20..245)

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/boards/board.h"
#include "platform/boards/board_format.h"

namespace glow {

inline constexpr char kBoardChunkName[] = "glBd";
inline constexpr std::uint8_t kBoardChunkVersion = 1;
inline constexpr std::size_t kBoardChunkSize = 3 + 2 * std::tuple_size_v<decltype(Board::cells)>;

std::vector<std::uint8_t> boardChunkData(const Board& board);

// Throws BoardFormatError for another layout, size or version, or a value
// outside the board's ranges.
Board boardOfChunkData(std::span<const std::uint8_t> data);

}  // namespace glow
