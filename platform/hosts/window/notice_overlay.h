#pragma once

// A notice the window host shows over the frame for a few seconds (where
// a picture was saved, or why not): one line of the program's 8 x 8 glyphs,
// white on blue in a box near the bottom of the frame. It is drawn into
// the window only, never into the screen or a saved picture, and is seen in
// full screen as in a window.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/screen/frame_scaling.h"
#include "platform/text/notice.h"

namespace glow {

// How a notice fits a frame of a given size.
struct NoticeLayout {
    int glyphScale = 1;  // each glyph pixel is glyphScale x glyphScale frame pixels
    int columns = 0;     // the characters that fit on its line
};

NoticeLayout noticeLayout(int frameWidth, int frameHeight);

// The notice's box for a text of `characters` characters (at most the
// layout's columns), in frame coordinates: centred near the bottom.
PixelRect noticeArea(const NoticeLayout& layout, int frameWidth, int frameHeight, std::size_t characters);

// Draws the notice's box, `text` in `ink` on `paper` (colours in the
// buffer's format), into `box`: the address of the box's top-left pixel in
// a buffer `pitch` pixels wide. The text's characters are code page 437
// codes; those beyond the layout's columns are left out.
void drawNotice(std::string_view text, const NoticeLayout& layout, const PixelRect& area, Colour32 ink,
                Colour32 paper, Colour32* box, int pitch);

// A notice laid out over a frame of a given size: its glyphs' codes (the
// fitted text in code page 437, '?' for characters the code page lacks)
// and its box, empty where the frame has no room for it.
struct PlacedNotice {
    NoticeLayout layout;
    std::string glyphs;
    PixelRect area;
};
PlacedNotice placeNotice(const Notice& notice, int frameWidth, int frameHeight);

// The notice's ink and paper: white on blue, as 0xRRGGBB.
inline constexpr Colour32 kNoticeInk = 0xffffff;
inline constexpr Colour32 kNoticePaper = 0x0000aa;

}  // namespace glow
