#pragma once

// The board in words, for users who cannot see it: a short line naming a
// cell's place, glyph and colour, such as
// "column 12, row 5: full block, 219; colour 4, dark red".

#include <array>
#include <cstdint>
#include <string>

#include "platform/boards/board.h"
#include "platform/boards/gesture.h"
#include "platform/boards/viewed_board.h"

namespace glow {

// Unicode's name, in lower case, of the character that shows each glyph
// 32..255 (committed, made by tools/generate_glyph_names.cpp).
extern const std::array<const char*, 224> kGlyphNames;
// The plain name nearest to each palette colour (made at build time by
// tools/generate_colour_names.cpp).
extern const std::array<const char*, 256> kColourNames;

// "full block" for 219; "" outside 32..255.
std::string glyphName(int code);
std::string colourName(int colour);

std::string cellInWords(BoardPosition at, BoardCell cell);

// The pickers' choice: "glyph picker: full block, 219", "colour picker:
// colour 4, dark red".
std::string pickInWords(const Pick& pick);

// What every host says as the board in words is switched on or off.
inline std::string boardInWordsSwitched(bool on) { return on ? "Board in words on" : "Board in words off"; }

}  // namespace glow
