#pragma once

// The xterm 256-colour palette, a terminal's 16 basic colours, and the
// choice of the terminal colour nearest to a given one, judged as the eye
// judges: by the CIEDE2000 difference, keeping a colour's hue where the
// terminal has that hue close by. The xterm colours 16..255 are the same in
// every terminal, so their table is made at build time
// (tools/generate_colour_tables.cpp); the basic colours are each terminal's
// own, so theirs is made at run time, for the colours it says it shows.

#include <array>
#include <cstdint>

#include "platform/screen/reference_data.h"

namespace glow {

// CIE L*a*b* under the D65 white point.
struct Lab {
    double lightness, a, b;
};

Lab labOf(Rgb8 colour);

// The CIEDE2000 colour difference; about 1 is the smallest difference one
// sees side by side, 2.3 the usual "just noticeable" one.
double ciede2000(const Lab& first, const Lab& second);

// The colour of xterm colour 16..255: the 6 x 6 x 6 cube, then 24 greys.
Rgb8 xtermColour(int number);

// The xterm colour 16..255 that shows `colour` best. Colours 0..15 are left
// out: terminals let the user change them.
std::uint8_t nearestXtermColour(Rgb8 colour);

// A terminal's basic colours 0..15 (SGR 30..37, then 90..97) as it shows
// them.
using BasicColours = std::array<Rgb8, 16>;

// xterm's, which most terminals of today show or come near.
extern const BasicColours kXtermBasicColours;
// The VGA's text colours, the colours 0..15 of the screen's own palette, in
// the terminal's order (red is the VGA's 4, blue its 1...): the Linux
// console's.
extern const BasicColours kVgaBasicColours;

// The basic colour 0..count - 1 (count 8 or 16) of a terminal that shows
// them as `shown` that shows `colour` best.
std::uint8_t nearestBasicColour(Rgb8 colour, const BasicColours& shown, int count);

// The same for every colour of `palette`.
std::array<std::uint8_t, 256> basicColoursOfPalette(const std::array<Rgb6, 256>& palette,
                                                    const BasicColours& shown, int count);

}  // namespace glow
