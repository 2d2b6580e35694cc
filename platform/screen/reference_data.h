#pragma once

#include <array>
#include <cstddef>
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

// A colour in 8-bit levels (0..255).
struct Rgb8 {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    bool operator==(const Rgb8&) const = default;
};
// Without padding, a widened palette is the 768 bytes, red first, that PNG
// colour maps and the web page take.
static_assert(sizeof(Rgb8) == 3);

// A palette entry as it shows on a display of 8 bits a channel.
constexpr Rgb8 widenColour(Rgb6 colour) {
    return {widenLevel(colour.r), widenLevel(colour.g), widenLevel(colour.b)};
}

// Each entry of `palette` widened, in order.
constexpr std::array<Rgb8, 256> widenPalette(const std::array<Rgb6, 256>& palette) {
    std::array<Rgb8, 256> widened{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        widened[i] = widenColour(palette[i]);
    return widened;
}

}  // namespace glow
