/*
 * Checks the icon drawing by comparing icons of several sizes, pixel by pixel, with the one drawn
 * at the design size. That one is first held to opaque palette colours, so the comparison carries
 * the same rule over to the enlarged ones. Sizes outside the range must throw.
 */
#include "platform/screen/app_icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <set>
#include <stdexcept>

#include "platform/screen/reference_data.h"

namespace glow {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Rows follow each other with four bytes a pixel: (2, 1) in a 16-pixel icon is at (16 + 2) * 4 =
// 72.
Rgba pixelAt(const IconPixels& icon, int x, int y) {
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(icon.size) + static_cast<std::size_t>(x)) * 4;
    return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

// The alpha of 255 is part of the match, so a transparent pixel fails.
bool isPaletteColour(const Rgba& pixel) {
    return std::any_of(kDefaultPalette.begin(), kDefaultPalette.end(), [&](const Rgb6& entry) {
        return pixel == Rgba{widenLevel(entry.r), widenLevel(entry.g), widenLevel(entry.b), 255};
    });
}

// Every size, the installed ones and two in between, is the 16 px design
// enlarged by a whole factor without a blended pixel, centred on
// transparency.
TEST(AppIconTest, EverySizeIsTheDesignEnlargedByAWholeFactor) {
    const IconPixels design = drawAppIcon(kIconDesignSize);
    std::set<Rgba> colours;
    for (int y = 0; y < design.size; ++y) {
        for (int x = 0; x < design.size; ++x) {
            ASSERT_TRUE(isPaletteColour(pixelAt(design, x, y))) << "at " << x << "," << y;
            colours.insert(pixelAt(design, x, y));
        }
    }
    EXPECT_GE(colours.size(), 4u) << "a few cells of colour on black";

    struct Case {
        int size;
        int factor;
        int margin;
    };
    // The factor is the size divided by 16, rounded down, and the margin half of what is left: 40
    // gives 2 and (40 - 32) / 2 = 4. For 17 the spare pixel halves to 0, so the last row and
    // column are transparent.
    const Case cases[] = {{16, 1, 0},  {32, 2, 0},   {48, 3, 0}, {64, 4, 0},
                          {128, 8, 0}, {256, 16, 0}, {40, 2, 4}, {17, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const IconPixels icon = drawAppIcon(c.size);
        ASSERT_EQ(icon.size, c.size);
        ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(c.size * c.size * 4));
        const int end = c.margin + c.factor * kIconDesignSize;
        for (int y = 0; y < c.size; ++y) {
            for (int x = 0; x < c.size; ++x) {
                const bool inside = x >= c.margin && x < end && y >= c.margin && y < end;
                const Rgba expected =
                    inside ? pixelAt(design, (x - c.margin) / c.factor, (y - c.margin) / c.factor)
                           : Rgba{0, 0, 0, 0};
                ASSERT_EQ(pixelAt(icon, x, y), expected) << "at " << x << "," << y;
            }
        }
    }
}

TEST(AppIconTest, RefusesSizesOutsideItsRange) {
    // -16 is a multiple of the design size, so a check for whole factors alone would let it
    // through.
    for (const int size : {-16, 0, 15, kLargestIconSize + 1})
        EXPECT_THROW(drawAppIcon(size), std::invalid_argument) << size;
}

}  // namespace
}  // namespace glow
