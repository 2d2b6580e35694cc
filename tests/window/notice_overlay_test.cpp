/*
 * Takes the notice line through its three steps: a picture size gives a glyph scale and a number
 * of columns, these and a text length give a box, and the box is filled with glyphs in a pixel
 * buffer. The later tests build on the results of the earlier functions, so a changed scale or
 * margin shows in more than one of them.
 */
#include "platform/hosts/window/notice_overlay.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/screen/reference_data.h"

namespace glow {
namespace {

TEST(NoticeLayout, GlyphsGrowWithThePictureAndTheLineFillsIt) {
    struct Case {
        int width;
        int height;
        int scale;
        int columns;
    };
    // Space is kept beside the box too: at scale 2, 78 columns take (78 * 8 + 4) * 2 = 1256 of
    // 1280 pixels, and 79 would take 1272 but are not given. A picture 10 pixels high cannot hold
    // the 12 of a box, hence 0 columns.
    const Case cases[] = {
        {320, 240, 1, 38}, {500, 375, 1, 61}, {1280, 960, 2, 78}, {2880, 2160, 4, 88}, {320, 10, 1, 0},
    };
    for (const Case& c : cases) {
        const NoticeLayout layout = noticeLayout(c.width, c.height);
        EXPECT_EQ(layout.glyphScale, c.scale) << c.width << " x " << c.height;
        EXPECT_EQ(layout.columns, c.columns) << c.width << " x " << c.height;
    }
}

TEST(NoticeArea, IsCentredNearTheBottomAndInsideThePicture) {
    const NoticeLayout layout = noticeLayout(1280, 960);
    const PixelRect area = noticeArea(layout, 1280, 960, 10);
    EXPECT_EQ(area.width, (10 * 8 + 4) * 2);
    EXPECT_EQ(area.height, (8 + 4) * 2);
    EXPECT_EQ(area.x * 2 + area.width, 1280);
    EXPECT_EQ(area.y + area.height, 960 - 8);
    // A text longer than the line gets the whole line, no more.
    const PixelRect full = noticeArea(layout, 1280, 960, 500);
    EXPECT_GE(full.x, 0);
    EXPECT_LE(full.x + full.width, 1280);
    EXPECT_TRUE(noticeArea(layout, 1280, 960, 0).empty());
}

// Each glyph pixel becomes a square of ink; all else in the box is paper,
// and nothing outside the box is touched.
TEST(DrawNotice, DrawsTheGlyphsEnlargedOnPaperInsideTheBoxOnly) {
    constexpr Colour32 kInk = 1;
    constexpr Colour32 kPaper = 2;
    constexpr Colour32 kUntouched = 3;
    NoticeLayout layout = noticeLayout(1280, 960);
    layout.columns = 2;  // "S\x82" and a third character left out
    const PixelRect area = noticeArea(layout, 1280, 960, 3);
    // Ten spare pixels on each row and one spare row catch writes past the right and bottom edges.
    // The buffer's first pixel is the box's corner, not the picture's.
    const int pitch = area.width + 10;
    std::vector<Colour32> buffer(static_cast<std::size_t>(pitch * (area.height + 1)), kUntouched);
    drawNotice("S\x82X", layout, area, kInk, kPaper, buffer.data(), pitch);
    const int scale = layout.glyphScale;
    for (int y = 0; y <= area.height; ++y) {
        for (int x = 0; x < pitch; ++x) {
            const Colour32 colour = buffer[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) +
                                           static_cast<std::size_t>(x)];
            if (x >= area.width || y >= area.height) {
                ASSERT_EQ(colour, kUntouched) << x << ", " << y;
                continue;
            }
            // Back to glyph pixels: at scale 2, x = 22 gives 22 / 2 - 2 = 9, the second glyph's
            // column 1 (bit 0x40), while x = 0 to 3 gives the margin.
            const int glyphX = x / scale - 2;
            const int glyphY = y / scale - 2;
            bool lit = false;
            if (glyphX >= 0 && glyphX < 16 && glyphY >= 0 && glyphY < 8) {
                const Glyph& glyph = kGlyphs[glyphX < 8 ? 'S' : 0x82];
                lit = (glyph[static_cast<std::size_t>(glyphY)] & (0x80 >> (glyphX % 8))) != 0;
            }
            ASSERT_EQ(colour, lit ? kInk : kPaper) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace glow
