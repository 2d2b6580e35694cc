#pragma once

// The pickers (platform/gestures/pickers.h) as the window shows them: their
// picture in one of the black bars beside the frame where a bar holds it at
// a readable size, so that the whole board stays in sight; otherwise over the
// half of the frame away from the current cell. Over the frame each picture
// pixel is as large as a screen pixel, so a glyph in the picker looks as it
// does on the board; in a bar it keeps that shape, only smaller. It is
// scaled as the frame is (a whole factor with hard edges, then smoothly to
// the exact size) and framed in grey, and drawn in the window only.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/boards/viewed_board.h"
#include "platform/gestures/pickers.h"
#include "platform/screen/frame_scaling.h"
#include "platform/screen/reference_data.h"

namespace glow {

// Where the picture's pixels go in a drawable area of the given size, for
// pictures of the pickers' width: the same place for both pickers, the
// shorter one at the top of the taller one's place.
PixelRect pickerArea(PixelSize drawable, BoardPosition currentCell, int pictureHeight);

// The grey frame around `area`, in drawable pixels.
int pickerBorder(const PixelRect& area);

// The picture's pixel under drawable pixel (x, y), none off the picture.
std::optional<PixelPoint> pickerPixelAt(const PixelRect& area, int pictureWidth, int pictureHeight, int x,
                                        int y);

// The pickers drawn for the window: `area` grown by the border, and its
// pixels as 0xffRRGGBB, row by row.
struct PickerOverlay {
    PixelRect area;
    std::vector<Colour32> pixels;
};

PickerOverlay drawPickerOverlay(const PickerPicture& picture, const std::array<Rgb6, 256>& palette,
                                const PixelRect& area);

// Copies the part of `overlay` inside `part` (both in drawable pixels) into
// `drawable`, the address of the drawable's top-left pixel in a buffer
// `pitch` pixels wide, of the overlay's format.
void copyPickerOverlay(const PickerOverlay& overlay, const PixelRect& part, Colour32* drawable, int pitch);

// What of `a` lies inside `b`.
PixelRect intersection(const PixelRect& a, const PixelRect& b);

}  // namespace glow
