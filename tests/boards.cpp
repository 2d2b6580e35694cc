/*
 * Builds the boards that the tests type, save or draw, and a reference screen to compare results
 * with. The patterned boards take colours from one filtered list and choose glyphs by arithmetic,
 * so they are the same on every run. drawnBoard turns a board into pixels straight from the glyph
 * bitmaps, without running the editor.
 */
#include "tests/boards.h"

#include <random>

#include "platform/screen/reference_data.h"

namespace glow::test {
namespace {

// The colours + and - reach, in order.
std::vector<std::uint8_t> boardColours() {
    std::vector<std::uint8_t> colours;
    for (int colour = 1; colour <= 245; ++colour) {
        if (isBoardColour(colour)) colours.push_back(static_cast<std::uint8_t>(colour));
    }
    return colours;
}

}  // namespace

Board randomBoard(std::uint32_t seed) {
    // The seed fixes the generator's sequence, but the standard leaves the distributions' mapping
    // open, so another standard library may give another board for the same seed.
    std::mt19937 random(seed);
    const auto colours = boardColours();
    std::uniform_int_distribution<int> glyph(32, 255);
    std::uniform_int_distribution<std::size_t> colour(0, colours.size() - 1);
    Board board;
    for (auto& cell : board.cells)
        cell = {static_cast<std::uint8_t>(glyph(random)), colours[colour(random)]};
    return board;
}

Board allGlyphsBoard() {
    Board board;
    const auto colours = boardColours();
    for (std::size_t i = 0; i < 224; ++i)
        board.cells[i] = {static_cast<std::uint8_t>(32 + i), colours[(i * 7) % colours.size()]};
    return board;
}

Board allColoursBoard() {
    Board board;
    const auto colours = boardColours();
    // The remainder keeps the glyphs in 33..255, so no cell gets the space at 32, which would hide
    // its colour: i = 45 gives 33 + 225 % 223 = 35.
    for (std::size_t i = 0; i < colours.size(); ++i)
        board.cells[i] = {static_cast<std::uint8_t>(33 + (i * 5) % 223), colours[i]};
    return board;
}

Board cornersBoard() {
    Board board;
    board.at(1, 1) = {255, 245};
    board.at(kBoardColumns, 1) = {33, 1};
    board.at(1, kBoardRows) = {219, 20};
    board.at(kBoardColumns, kBoardRows) = {32, 14};
    return board;
}

Board stripesBoard() {
    Board board;
    for (int row = 1; row <= kBoardRows; ++row) {
        for (int column = 1; column <= kBoardColumns; ++column) {
            // row / 3 shifts the pattern by one column at rows 3, 6, 9 and so on: column 1 is odd
            // in row 2 (1 + 0) and even in row 3 (1 + 1).
            const bool odd = (column + row / 3) % 2 == 1;
            board.at(column, row) = odd ? BoardCell{static_cast<std::uint8_t>(176 + row % 3), 20}
                                        : BoardCell{static_cast<std::uint8_t>(65 + row), 9};
        }
    }
    return board;
}

std::vector<NamedBoard> sampleBoards() {
    return {{"blank", Board{}},
            {"random", randomBoard(1)},
            {"all-glyphs", allGlyphsBoard()},
            {"all-colours", allColoursBoard()},
            {"corners", cornersBoard()},
            {"stripes", stripesBoard()}};
}

ScreenPixels drawnBoard(const Board& board) {
    ScreenPixels screen{};
    for (int row = 1; row <= kBoardRows; ++row) {
        for (int column = 1; column <= kBoardColumns; ++column) {
            const BoardCell cell = board.at(column, row);
            for (int dy = 0; dy < 8; ++dy) {
                for (int dx = 0; dx < 8; ++dx) {
                    // The high bit is the glyph's leftmost pixel: in column 2, dx = 3 tests 0x10
                    // and sets x = 11.
                    const bool set = (kGlyphs[cell.glyph][static_cast<std::size_t>(dy)] & (0x80 >> dx)) != 0;
                    if (set) screen[pixelIndex((column - 1) * 8 + dx, (row - 1) * 8 + dy)] = cell.colour;
                }
            }
        }
    }
    return screen;
}

}  // namespace glow::test
