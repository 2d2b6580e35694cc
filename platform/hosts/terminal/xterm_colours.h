#pragma once

// The xterm 256-colour palette and the choice of its colour nearest to a
// given one, judged as the eye judges: by the CIEDE2000 difference, keeping
// a colour's hue where the palette has that hue close by.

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

// A terminal's basic colour 0..15 (SGR 30..37, then 90..97), in the values
// of the VGA's text colours as the Linux console and GNU screen's users know
// them: the colours 0..15 of the screen's own palette.
Rgb8 ansiColour(int number);

// The basic colour 0..count - 1 (count 8 or 16) that shows `colour` best.
std::uint8_t nearestAnsiColour(Rgb8 colour, int count);

// nearestXtermColour of each colour of the VGA's default palette, worked out
// beforehand (a test checks it): the screen's palette never changes, and the
// mathematics would cost a start in 256 colours time and memory.
std::uint8_t xtermColourOfDefaultPalette(std::uint8_t colourNumber);

// nearestAnsiColour of each colour of that palette for 16 or 8 colours,
// worked out beforehand in the same way.
std::uint8_t ansiColourOfDefaultPalette(std::uint8_t colourNumber, int count);

}  // namespace glow
