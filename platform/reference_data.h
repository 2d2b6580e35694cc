#pragma once

#include <array>
#include <cstdint>

namespace glow {

// One glyph: eight rows from the top, the leftmost pixel in bit 7.
using Glyph = std::array<std::uint8_t, 8>;

// A palette entry in the VGA's 6-bit levels (0..63).
struct Rgb6 {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    bool operator==(const Rgb6&) const = default;
};

extern const std::array<Glyph, 256> kGlyphs;
extern const std::array<Rgb6, 256> kDefaultPalette;

// A 6-bit level widened to 8 bits so that 0 stays 0 and 63 becomes 255.
constexpr std::uint8_t widenLevel(std::uint8_t level6) {
    return static_cast<std::uint8_t>((level6 << 2) | (level6 >> 4));
}

}  // namespace glow
