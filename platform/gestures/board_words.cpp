/*
 * Puts cells and picks into words from two name tables, with the number beside each name, so that
 * a value outside a table still shows its number next to an empty name.
 */
#include "platform/gestures/board_words.h"

namespace glow {

std::string glyphName(int code) {
    if (!isBoardGlyph(code)) return {};
    // The table starts at glyph 32, so 219 is entry 187.
    return kGlyphNames[static_cast<std::size_t>(code - 32)];
}

std::string colourName(int colour) {
    if (colour < 0 || colour > 255) return {};
    return kColourNames[static_cast<std::size_t>(colour)];
}

std::string cellInWords(BoardPosition at, BoardCell cell) {
    return "column " + std::to_string(at.column) + ", row " + std::to_string(at.row) + ": " +
           glyphName(cell.glyph) + ", " + std::to_string(cell.glyph) + "; colour " +
           std::to_string(cell.colour) + ", " + colourName(cell.colour);
}

std::string pickInWords(const Pick& pick) {
    if (pick.kind == Pick::Kind::glyph)
        return "glyph picker: " + glyphName(pick.value) + ", " + std::to_string(pick.value);
    return "colour picker: colour " + std::to_string(pick.value) + ", " + colourName(pick.value);
}

}  // namespace glow
