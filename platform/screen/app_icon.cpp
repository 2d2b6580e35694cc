#include "platform/screen/app_icon.h"

#include <cstddef>
#include <stdexcept>
#include <string>

#include "platform/screen/reference_data.h"

namespace glow {
namespace {

struct IconCell {
    std::uint8_t glyph;
    std::uint8_t colour;
    bool underCursor;  // the block cursor over the cell turns it inside out
};

constexpr int kGlyphSize = 8;
constexpr int kIconCells = kIconDesignSize / kGlyphSize;
constexpr std::size_t kIconCellCount = kIconCells * kIconCells;
constexpr std::uint8_t kBackgroundColour = 0;

// Row by row: a heart and a smiling face, a shade and a letter under the
// block cursor.
constexpr std::array<IconCell, kIconCellCount> kCells = {{
    {3, 12, false},    // light red heart
    {2, 14, false},    // yellow face
    {177, 11, false},  // light cyan medium shade
    {65, 10, true},    // light green A
}};

// The colour number at (x, y) of the 16 x 16 design.
std::uint8_t designColour(int x, int y) {
    const auto cellColumn = static_cast<std::size_t>(x / kGlyphSize);
    const auto cellRow = static_cast<std::size_t>(y / kGlyphSize);
    const IconCell& cell = kCells[cellRow * kIconCells + cellColumn];
    const std::uint8_t row = kGlyphs[cell.glyph][static_cast<std::size_t>(y % kGlyphSize)];
    const bool lit = (((row >> (kGlyphSize - 1 - x % kGlyphSize)) & 1) != 0) != cell.underCursor;
    return lit ? cell.colour : kBackgroundColour;
}

}  // namespace

IconPixels drawAppIcon(int size) {
    if (size < kIconDesignSize || size > kLargestIconSize)
        throw std::invalid_argument("icon size " + std::to_string(size) + " is outside " +
                                    std::to_string(kIconDesignSize) + ".." +
                                    std::to_string(kLargestIconSize));
    const int factor = size / kIconDesignSize;
    const int margin = (size - factor * kIconDesignSize) / 2;

    IconPixels icon;
    icon.size = size;
    const auto side = static_cast<std::size_t>(size);
    icon.rgba.assign(side * side * 4, 0);
    for (int y = 0; y < factor * kIconDesignSize; ++y) {
        std::uint8_t* pixel =
            &icon.rgba[(static_cast<std::size_t>(y + margin) * side + static_cast<std::size_t>(margin)) * 4];
        for (int x = 0; x < factor * kIconDesignSize; ++x, pixel += 4) {
            const Rgb8 colour = widenColour(kDefaultPalette[designColour(x / factor, y / factor)]);
            pixel[0] = colour.r;
            pixel[1] = colour.g;
            pixel[2] = colour.b;
            pixel[3] = 255;
        }
    }
    return icon;
}

}  // namespace glow
