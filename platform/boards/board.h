#pragma once

// A board's values as plain data: each cell's glyph code and colour number,
// as the editor holds them. Hosts and tools save, keep and open boards in
// this form; the editor's own grids stay where they are.

#include <array>
#include <cstddef>
#include <cstdint>

namespace glow {

inline constexpr int kBoardColumns = 40;
inline constexpr int kBoardRows = 23;

inline constexpr std::uint8_t kBlankBoardGlyph = 32;
inline constexpr std::uint8_t kBlankBoardColour = 15;

// The values a cell can hold: the editor's range corrections keep glyphs in
// 32..255 and colours in 1..15 and 20..245.
constexpr bool isBoardGlyph(int code) { return code >= 32 && code <= 255; }
constexpr bool isBoardColour(int colour) {
    return (colour >= 1 && colour <= 15) || (colour >= 20 && colour <= 245);
}

struct BoardCell {
    std::uint8_t glyph = kBlankBoardGlyph;
    std::uint8_t colour = kBlankBoardColour;
    bool operator==(const BoardCell&) const = default;
};

constexpr bool isBoardCell(BoardCell cell) { return isBoardGlyph(cell.glyph) && isBoardColour(cell.colour); }

// Cells row by row from the top-left one; column and row count from 1, as
// on the screen's text grid.
struct Board {
    std::array<BoardCell, static_cast<std::size_t>(kBoardColumns) * kBoardRows> cells{};

    BoardCell& at(int column, int row) { return cells[index(column, row)]; }
    const BoardCell& at(int column, int row) const { return cells[index(column, row)]; }
    bool operator==(const Board&) const = default;

private:
    static std::size_t index(int column, int row) {
        return static_cast<std::size_t>(row - 1) * kBoardColumns + static_cast<std::size_t>(column - 1);
    }
};

}  // namespace glow
