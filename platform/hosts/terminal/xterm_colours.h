#pragma once

// The terminal colours that show the VGA's default palette, chosen at build
// time as the eye judges colours (tools/xterm_colour_choice.h): the screen's
// palette never changes, and the mathematics would cost a start time and
// memory.

#include <array>
#include <cstdint>

namespace glow {

// Made by tools/generate_colour_tables.cpp into the build folder: for each
// colour of the default palette, the xterm colour 16..255 and the basic
// colour of 16 and of 8 that show it best.
extern const std::array<std::uint8_t, 256> kXtermColourOfDefaultPalette;
extern const std::array<std::uint8_t, 256> kSixteenColourOfDefaultPalette;
extern const std::array<std::uint8_t, 256> kEightColourOfDefaultPalette;

inline std::uint8_t xtermColourOfDefaultPalette(std::uint8_t colourNumber) {
    return kXtermColourOfDefaultPalette[colourNumber];
}

// The basic colour 0..count - 1 (count 16 or 8).
inline std::uint8_t ansiColourOfDefaultPalette(std::uint8_t colourNumber, int count) {
    return count >= 16 ? kSixteenColourOfDefaultPalette[colourNumber]
                       : kEightColourOfDefaultPalette[colourNumber];
}

}  // namespace glow
