#pragma once

// The program's icon, drawn from its own 8 x 8 glyphs and VGA palette: four
// character cells on the black screen, the last under the block cursor. Plain
// pixels, no file format and no library, so that the window, the web page and
// the installed icon files all show the same picture.

#include <cstdint>
#include <vector>

namespace glow {

// The icon's design is 2 x 2 character cells, 16 x 16 pixels.
inline constexpr int kIconDesignSize = 16;
inline constexpr int kLargestIconSize = 1024;

// Straight (not premultiplied) RGBA, one byte a channel, rows from the top.
struct IconPixels {
    int size = 0;
    std::vector<std::uint8_t> rgba;
};

// The icon at `size` x `size` pixels. The design is enlarged by the largest
// whole factor that fits, so every glyph pixel stays a sharp square, and
// centred on transparency when `size` is not a multiple of 16; apart from
// transparency, every pixel is a colour of the VGA palette. Throws
// std::invalid_argument outside kIconDesignSize..kLargestIconSize.
IconPixels drawAppIcon(int size);

}  // namespace glow
