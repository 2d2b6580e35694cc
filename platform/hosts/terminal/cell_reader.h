#pragma once

// Reads a text cell of the screen back as one glyph in one colour on another,
// the form in which a terminal can show it.

#include <cstdint>

#include "platform/screen/screen.h"

namespace glow {

struct CellLook {
    std::uint8_t glyph = 32;
    ColourNumber foreground = 0;
    ColourNumber background = 0;
    bool operator==(const CellLook&) const = default;
};

// The cell at `column` 1..40, `row` 1..25. A cell of one colour is a blank
// (glyph 32) on that colour, with the foreground equal to it; a cell of two
// colours whose pattern is a glyph is that glyph, on black where one of the
// two is black; any other cell is the glyph closest to it in the two colours
// that cover most of it.
CellLook readCell(const ScreenPixels& pixels, int column, int row);

// The same for the 8 x 8 pixels from `topLeft`, their rows `stride` apart:
// a cell of another picture.
CellLook readBlock(const ColourNumber* topLeft, std::size_t stride);

}  // namespace glow
