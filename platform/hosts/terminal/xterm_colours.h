#pragma once

// The xterm 256 colours that show the VGA's default palette, chosen at build
// time as the eye judges colours (tools/xterm_colour_choice.h): the screen's
// palette never changes, and the mathematics would cost a start in 256
// colours time and memory.

#include <array>
#include <cstdint>

namespace glow {

// Made by tools/generate_colour_tables.cpp into the build folder.
extern const std::array<std::uint8_t, 256> kXtermColourOfDefaultPalette;

// The xterm colour (16..255) that shows colour `colourNumber` of the VGA's
// default palette.
inline std::uint8_t xtermColourOfDefaultPalette(std::uint8_t colourNumber) {
    return kXtermColourOfDefaultPalette[colourNumber];
}

}  // namespace glow
