/*
 * Works out where a one-line notice goes in a frame and paints it into a plain pixel buffer.
 * placeNotice takes the glyph scale and the columns from noticeLayout, shortens and recodes the
 * text to fit, then has noticeArea measure the box for what is left. drawNotice paints that box
 * afterwards and needs the same layout and area, as the glyph positions follow from both.
 */
#include "platform/hosts/window/notice_overlay.h"

#include <algorithm>

#include "platform/screen/reference_data.h"
#include "platform/text/codepage437.h"
#include "platform/text/utf8.h"

namespace glow {
namespace {

constexpr int kGlyphSize = 8;
// Padding inside the box and the box's distance from the frame's edges,
// in glyph pixels.
constexpr int kPadding = 2;
constexpr int kMargin = 4;
// Frames this wide or more get glyphs enlarged twice, and so on.
constexpr int kWidthPerGlyphScale = 640;

}  // namespace

// Zero columns mean there is no room, here when the frame is lower than 16 pixels at scale 1. A
// frame of 1280 x 960 gets scale 2, keeps 1280 - 24 = 1256 pixels for text and holds 1256 / 16 =
// 78 columns.
NoticeLayout noticeLayout(int frameWidth, int frameHeight) {
    NoticeLayout layout;
    layout.glyphScale = std::max(1, frameWidth / kWidthPerGlyphScale);
    const int scale = layout.glyphScale;
    if (frameHeight < (kGlyphSize + 2 * kPadding + kMargin) * scale) return layout;
    const int room = frameWidth - 2 * (kMargin + kPadding) * scale;
    layout.columns = std::max(0, room / (kGlyphSize * scale));
    return layout;
}

PixelRect noticeArea(const NoticeLayout& layout, int frameWidth, int frameHeight, std::size_t characters) {
    const int scale = layout.glyphScale;
    // Capped while still a size_t, so that the cast to int cannot overflow.
    const int columns = std::min(layout.columns, static_cast<int>(std::min<std::size_t>(characters, 4096)));
    if (columns == 0) return {};
    const int width = (columns * kGlyphSize + 2 * kPadding) * scale;
    const int height = (kGlyphSize + 2 * kPadding) * scale;
    return {(frameWidth - width) / 2, frameHeight - height - kMargin * scale, width, height};
}

void drawNotice(std::string_view text, const NoticeLayout& layout, const PixelRect& area, Colour32 ink,
                Colour32 paper, Colour32* box, int pitch) {
    const int scale = layout.glyphScale;
    for (int y = 0; y < area.height; ++y)
        std::fill_n(box + static_cast<std::ptrdiff_t>(y) * pitch, area.width, paper);
    const std::size_t columns = std::min(text.size(), static_cast<std::size_t>(layout.columns));
    for (std::size_t column = 0; column < columns; ++column) {
        // Through a signed char, codes above 127 would become negative indexes.
        const Glyph& glyph = kGlyphs[static_cast<unsigned char>(text[column])];
        const int left = (kPadding + static_cast<int>(column) * kGlyphSize) * scale;
        for (int row = 0; row < kGlyphSize; ++row) {
            for (int bit = 0; bit < kGlyphSize; ++bit) {
                // The high bit of a glyph row is its leftmost pixel.
                if ((glyph[static_cast<std::size_t>(row)] & (0x80 >> bit)) == 0) continue;
                const int x = left + bit * scale;
                const int y = (kPadding + row) * scale;
                if (x + scale > area.width || y + scale > area.height) continue;
                for (int dy = 0; dy < scale; ++dy)
                    std::fill_n(box + static_cast<std::ptrdiff_t>(y + dy) * pitch + x, scale, ink);
            }
        }
    }
}

PlacedNotice placeNotice(const Notice& notice, int frameWidth, int frameHeight) {
    PlacedNotice placed;
    placed.layout = noticeLayout(frameWidth, frameHeight);
    if (placed.layout.columns == 0) return placed;
    const std::string fitted = notice.fitted(static_cast<std::size_t>(placed.layout.columns));
    // One byte a character, so the size of glyphs counts columns, which the length of the UTF-8
    // text would not.
    for (char32_t character : decodeUtf8(fitted))
        placed.glyphs += static_cast<char>(codeOfTypedCharacter(character).value_or('?'));
    placed.area = noticeArea(placed.layout, frameWidth, frameHeight, placed.glyphs.size());
    return placed;
}

}  // namespace glow
