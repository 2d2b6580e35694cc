/*
 * Turns a board into the bytes of a PNG chunk and back. Both directions go through the cells row
 * by row, glyph before colour, after the same three header bytes, so a change to one needs the
 * same change in the other. Reading gives either a board with every cell in range or an exception.
 */
#include "platform/boards/board_chunk.h"

#include <string>

namespace glow {

std::vector<std::uint8_t> boardChunkData(const Board& board) {
    std::vector<std::uint8_t> data{kBoardChunkVersion, kBoardColumns, kBoardRows};
    data.reserve(kBoardChunkSize);
    // The ranges are not checked here: a cell outside them is written as it is, and
    // boardOfChunkData then refuses the chunk.
    for (const BoardCell cell : board.cells) {
        data.push_back(cell.glyph);
        data.push_back(cell.colour);
    }
    return data;
}

Board boardOfChunkData(std::span<const std::uint8_t> data) {
    if (data.empty()) throw BoardFormatError("the board chunk is empty");
    // Checked before the length, so that a chunk of another layout is refused for its version even
    // where its size differs too.
    if (data[0] != kBoardChunkVersion) {
        throw BoardFormatError("the board chunk is of version " + std::to_string(data[0]) +
                               ", which this version does not read");
    }
    if (data.size() < 3) throw BoardFormatError("the board chunk is cut short");
    if (data[1] != kBoardColumns || data[2] != kBoardRows) {
        throw BoardFormatError("the board chunk holds a board of " + std::to_string(data[1]) + " x " +
                               std::to_string(data[2]) + " cells, not 40 x 23");
    }
    // 3 + 2 * 40 * 23 = 1843 bytes; this exact match keeps data[at + 1] below within bounds.
    if (data.size() != kBoardChunkSize) {
        throw BoardFormatError(data.size() < kBoardChunkSize ? "the board chunk is cut short"
                                                             : "the board chunk is longer than a board");
    }
    Board board;
    std::size_t at = 3;
    for (int row = 1; row <= kBoardRows; ++row) {
        for (int column = 1; column <= kBoardColumns; ++column) {
            const BoardCell cell{data[at], data[at + 1]};
            at += 2;
            if (!isBoardCell(cell)) {
                throw BoardFormatError("the board chunk gives cell (" + std::to_string(column) + ", " +
                                       std::to_string(row) + ") glyph " + std::to_string(cell.glyph) +
                                       " in colour " + std::to_string(cell.colour) +
                                       ", outside the board's ranges");
            }
            board.at(column, row) = cell;
        }
    }
    return board;
}

}  // namespace glow
