#pragma once

// What the replay tool writes for a snapshot, by the end of its name: ANSI
// art for ".ans", terminal text for ".txt", else the indexed PNG picture,
// which carries the board's values when they are given.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/boards/board.h"
#include "platform/screen/screen.h"

namespace glow {

enum class SnapshotFormat { png, ansiArt, terminalText };

SnapshotFormat snapshotFormatOf(std::string_view fileName);

// Throws PngError, or std::invalid_argument for ANSI art or terminal text
// without a board.
std::vector<std::uint8_t> snapshotFileBytes(std::string_view fileName, const Screen& screen,
                                            const std::optional<Board>& board);

// The board the program holds, when its cells are all in the board's ranges
// (they are from its start on).
std::optional<Board> boardToKeep(const Board& board);

}  // namespace glow
