// Text cells of the screen read back as a glyph in two colours.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/hosts/terminal/cell_reader.h"

namespace glow {
namespace {

// The cursor block: all 64 pixels 15, drawn by exclusive-or.
constexpr ColourNumber kBlock = 15;

// Paints all 64 pixels of a cell, with column and row counted from 1. Set pixels take the colour
// and the rest take 0; xorWith is then applied to both, as the cursor block does. With colour 10
// and xorWith 15, the glyph becomes 5 on 15.
void drawGlyph(ScreenPixels& pixels, int column, int row, std::uint8_t code, ColourNumber colour,
               ColourNumber xorWith = 0) {
    for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            // Bit 0x80 is the leftmost pixel of a glyph row.
            const bool set = (kGlyphs[code][static_cast<std::size_t>(dy)] & (0x80 >> dx)) != 0;
            pixels[pixelIndex((column - 1) * 8 + dx, (row - 1) * 8 + dy)] =
                static_cast<ColourNumber>((set ? colour : 0) ^ xorWith);
        }
    }
}

// Comparing these texts instead of the structs makes a failure print all three values.
std::string show(const CellLook& look) {
    return "glyph " + std::to_string(look.glyph) + " in " + std::to_string(look.foreground) + " on " +
           std::to_string(look.background);
}

// Expected looks are glyph, foreground, background. A cell of one colour reads as a space on that
// colour, so a full block becomes glyph 32. For code 8 in colour 3 under 6, the set pixels are 3 ^
// 6 = 5 and the others 6; since 5 is commoner it becomes the background, and the remaining shape
// matches glyph 7.
TEST(CellReader, ReadsEachKindOfCell) {
    struct Case {
        const char* what;
        std::function<void(ScreenPixels&)> draw;  // into the cell at column 5, row 7
        CellLook expected;
    };
    const std::vector<Case> cases = {
        {"glyph on black", [](ScreenPixels& p) { drawGlyph(p, 5, 7, 'A', 10); }, {'A', 10, 0}},
        {"graphic glyph of a low code", [](ScreenPixels& p) { drawGlyph(p, 5, 7, 1, 169); }, {1, 169, 0}},
        {"colour above 127", [](ScreenPixels& p) { drawGlyph(p, 5, 7, 0xb1, 143); }, {0xb1, 143, 0}},
        {"glyph inside the block",
         [](ScreenPixels& p) { drawGlyph(p, 5, 7, 'A', 10, kBlock); },
         {'A', 5, 15}},
        {"white glyph inside the block is black on white",
         [](ScreenPixels& p) { drawGlyph(p, 5, 7, 'R', 15, kBlock); },
         {'R', 0, 15}},
        {"blank", [](ScreenPixels& p) { drawGlyph(p, 5, 7, ' ', 15); }, {32, 0, 0}},
        {"blank glyph 255", [](ScreenPixels& p) { drawGlyph(p, 5, 7, 255, 15); }, {32, 0, 0}},
        {"blank inside the block",
         [](ScreenPixels& p) { drawGlyph(p, 5, 7, ' ', 15, kBlock); },
         {32, 15, 15}},
        {"full block", [](ScreenPixels& p) { drawGlyph(p, 5, 7, 219, 143); }, {32, 143, 143}},
        {"full block inside the block",
         [](ScreenPixels& p) { drawGlyph(p, 5, 7, 219, 15, kBlock); },
         {32, 0, 0}},
        {"two colours, neither black: the commoner is the paper (inverse bullet as bullet)",
         [](ScreenPixels& p) { drawGlyph(p, 5, 7, 8, 3, 6); },
         {7, 6, 3 ^ 6}},
        {"mixed pixels: the closest glyph in the two commonest colours",
         [](ScreenPixels& p) {
             // Two stray pixels of other colours must change neither the glyph nor its colours.
             // The cell starts at pixel (32, 48).
             drawGlyph(p, 5, 7, 'H', 12);
             p[pixelIndex(4 * 8, 6 * 8)] = 2;  // top-left pixel
             p[pixelIndex(4 * 8 + 3, 6 * 8 + 7)] = 9;
         },
         {'H', 12, 0}},
    };
    for (const Case& c : cases) {
        // Starts from all zeros, so no case sees the pixels of the one before.
        ScreenPixels pixels{};
        // Neighbours that must not leak into the cell.
        drawGlyph(pixels, 4, 7, 219, 14);
        drawGlyph(pixels, 6, 7, 219, 14);
        drawGlyph(pixels, 5, 6, 219, 14);
        drawGlyph(pixels, 5, 8, 219, 14);
        c.draw(pixels);
        EXPECT_EQ(show(readCell(pixels, 5, 7)), show(c.expected)) << c.what;
    }
}

// The last cell covers pixels 312 to 319 and 192 to 199, the far edge of the array; 245 ^ 15 is
// 250.
TEST(CellReader, CornersOfTheScreen) {
    ScreenPixels pixels{};
    drawGlyph(pixels, 1, 1, 'a', 7);
    drawGlyph(pixels, 40, 25, 'z', 245, kBlock);
    EXPECT_EQ(show(readCell(pixels, 1, 1)), show({'a', 7, 0}));
    EXPECT_EQ(show(readCell(pixels, 40, 25)), show({'z', 245 ^ 15, 15}));
}

}  // namespace
}  // namespace glow
