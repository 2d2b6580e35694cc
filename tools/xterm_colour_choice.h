#pragma once

// The xterm 256-colour palette, the 16 and 8 basic colours, and the choice
// of their colour nearest to a given one, judged as the eye judges: by the CIEDE2000 difference, keeping
// a colour's hue where the palette has that hue close by. Used at build time
// to make the terminal host's colour tables (generate_colour_tables.cpp),
// and by the tests and benchmarks that judge them.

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

// A terminal's basic colour 0..15 (SGR 30..37, then 90..97), in the values
// of the VGA's text colours as the Linux console and GNU screen's users know
// them: the colours 0..15 of the screen's own palette.
Rgb8 ansiColour(int number);

// The basic colour 0..count - 1 (count 8 or 16) that shows `colour` best.
std::uint8_t nearestAnsiColour(Rgb8 colour, int count);

}  // namespace glow
