#pragma once

// The xterm 256-colour palette and the choice of its colour nearest to a
// given one, judged as the eye judges: by the CIEDE2000 difference, keeping
// a colour's hue where the palette has that hue close by. Used at build time
// to make the terminal host's colour tables (generate_colour_tables.cpp),
// and by the tests and benchmarks that judge them.

#include <cstdint>

#include "platform/reference_data.h"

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

}  // namespace glow
