#pragma once

// A board read from a picture of the screen that carries no board chunk (an
// older save, a screenshot of the output view): each cell's 8 x 8 pixels
// matched against the character set's glyphs in the board's colours.
//
// Exact wherever a difference can be seen. Where it cannot, the editor's
// natural choice: a cell without glyph pixels is blank (glyph 32 in colour
// 15), a glyph shared by several codes has the lowest, and a colour that
// several colour numbers show (15 and 31) the lowest. A cell under the
// cursor block is read as what the block covers; a white full block reads as
// glyph 219 in colour 15, which is also what a blank cell under the block
// shows. Rows 24 and 25, which the board never uses, are not read.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/boards/board.h"
#include "platform/boards/board_format.h"
#include "platform/screen/reference_data.h"

namespace glow {

struct PicturePixels {
    // 320 x 200 colours, row by row.
    std::vector<Rgb8> colours;
    // The colour numbers themselves where the picture holds them (an
    // indexed picture with the VGA palette), else empty.
    std::vector<std::uint8_t> colourNumbers;
};

// Throws BoardFormatError naming the first cell or pixel that no board
// shows.
Board boardOfPicture(const PicturePixels& picture);

}  // namespace glow
