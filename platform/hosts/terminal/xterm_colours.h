#pragma once

// The xterm colours that show the VGA's default palette, chosen at build time
// as the eye judges colours (colour_choice.h): the screen's palette and the
// xterm colours never change, and the mathematics for 240 colours would cost
// start time. A terminal's basic colours are chosen at run time, for the
// colours it shows.

#include <array>
#include <cstdint>

namespace glow {

// Made by tools/generate_colour_tables.cpp into the build folder: for each
// colour of the default palette, the xterm colour 16..255 that shows it
// best.
extern const std::array<std::uint8_t, 256> kXtermColourOfDefaultPalette;

inline std::uint8_t xtermColourOfDefaultPalette(std::uint8_t colourNumber) {
    return kXtermColourOfDefaultPalette[colourNumber];
}

}  // namespace glow
