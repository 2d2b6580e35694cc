#pragma once

// Boards for the tests of typing, saving and opening boards, and the screen
// each one shows.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/boards/board.h"
#include "platform/screen/screen.h"

namespace glow::test {

struct NamedBoard {
    std::string name;
    Board board;
};

// Every cell any glyph in any colour the editor reaches, from `seed`.
Board randomBoard(std::uint32_t seed);
// Glyphs 32..255 in turn from the top-left cell, in colours that vary.
Board allGlyphsBoard();
// Colours 1..15 and 20..245 in turn, in glyphs that vary.
Board allColoursBoard();
// Blank but for the four corners, with the ranges' ends.
Board cornersBoard();
// Runs of a few glyphs and colours, as drawn art has.
Board stripesBoard();
// The ones above, and a blank board.
std::vector<NamedBoard> sampleBoards();

// The board's cells as the output view draws them: each glyph in its colour
// on black; rows 24 and 25 black.
ScreenPixels drawnBoard(const Board& board);

}  // namespace glow::test
