#pragma once

// How the 320 x 200 screen fills a window: at the 4:3 shape of a VGA monitor
// (each pixel taller than wide), centred with black bars, first enlarged by
// a whole factor with hard pixel edges, then smoothly scaled once to the
// exact size, so that only the pixels' edges soften.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/screen/frame_tracker.h"
#include "platform/screen/screen.h"

namespace glow {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The largest 4:3 rectangle in a drawable area of the given size, centred.
PixelRect frameRect(int drawableWidth, int drawableHeight);

// A pixel of the 320 x 200 screen.
struct ScreenPixel {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPixel&) const = default;
};

// A pixel's place in a drawable area or in a picture.
struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// The screen pixel that the frame shows at point (x, y), in the frame's own
// units (window or device pixels, fractions allowed); none on the bars
// around it.
std::optional<ScreenPixel> screenPixelAt(const PixelRect& frame, double x, double y);

// The whole factor the screen (or another picture of the given size) is
// enlarged by before the smooth scale: the largest that fits in the frame
// where that is 2 or more, else the smallest that covers the frame, scaled
// down from there. Along each axis about one frame pixel in `factor` blends
// two screen pixels, so a factor of 1 would soften nearly the whole frame.
int prescaleFactor(int frameWidth, int frameHeight, int pictureWidth = kScreenWidth,
                   int pictureHeight = kScreenHeight);

// Whether the page draws a frame of this size with hard edges straight from
// the screen instead: below twice the screen along an axis the smooth scale
// down from the covering factor would blend most of the frame, while hard
// edges give each screen pixel one or two whole frame pixels.
bool scalesSharply(int frameWidth, int frameHeight);

// The window's first size, in the desktop's window units, for a usable
// desktop area in those units with `pixelsPerUnit` drawable pixels each
// (above 1 on HiDPI desktops): the largest whole multiple of 320 x 240
// drawable pixels that leaves a margin around the window, at least 1 x.
PixelSize startingWindowSize(int usableWidth, int usableHeight, double pixelsPerUnit = 1);

// One frame pixel along an axis: it blends two screen pixels, the second
// with a weight of 0..256 (of 256).
struct AxisSample {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint16_t secondWeight = 0;
    bool operator==(const AxisSample&) const = default;
};

// Bilinear samples of the screen enlarged `prescale` times without
// smoothing, taken at the centres of `frameLength` frame pixels.
std::vector<AxisSample> axisSamples(int screenLength, int prescale, int frameLength);

// Colours of 32 bits with an 8-bit channel in each byte, in whatever order
// the destination uses.
using Colour32 = std::uint32_t;
using ColourTable = std::array<Colour32, 256>;

// Draws `area` (in the scaled picture's coordinates) of an indexed picture
// `pictureWidth` pixels wide, scaled by the given samples, into `frame`: the
// address of the scaled picture's top-left pixel in a buffer `pitch` pixels
// wide.
void drawSampled(const ColourNumber* picture, int pictureWidth, const std::vector<AxisSample>& columns,
                 const std::vector<AxisSample>& rows, const ColourTable& colours, const PixelRect& area,
                 Colour32* frame, int pitch);

class FrameScaler {
public:
    // Prepares the samples for a frame of this size.
    void resize(int frameWidth, int frameHeight);
    int width() const { return static_cast<int>(columns_.size()); }
    int height() const { return static_cast<int>(rows_.size()); }

    // The part of the frame (in frame coordinates) that shows `area` of
    // the screen.
    PixelRect frameAreaOf(const ChangedArea& area) const;

    // Draws the frame pixels of `area` into `frame`, the address of the
    // frame's top-left pixel in a buffer `pitch` pixels wide.
    void draw(const ScreenPixels& screen, const ColourTable& colours, const PixelRect& area, Colour32* frame,
              int pitch) const;

private:
    std::vector<AxisSample> columns_;
    std::vector<AxisSample> rows_;
};

}  // namespace glow
