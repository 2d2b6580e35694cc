/*
 * Turns a picture of colour numbers into a scaled frame of 32-bit colours. Samples for each axis
 * are worked out once per frame size; each names two screen pixels and a weight, so drawing a
 * frame pixel takes table lookups and at most three blends. Searched the other way, the same
 * samples tell which frame pixels a changed part of the screen reaches, so that a host can redraw
 * just those. FrameScaler holds the samples, so resize must come before frameAreaOf and draw.
 */
#include "platform/screen/frame_scaling.h"

#include <algorithm>
#include <cmath>

namespace glow {
namespace {

// The window starts at a whole multiple of this many drawable pixels.
constexpr int kStartWidth = 320;
constexpr int kStartHeight = 240;
constexpr int kLeastMargin = 32;

// The weights add up to 256, so a channel's sum is at most 255 * 256 = 65280 and cannot carry into
// its neighbour. Channels 100 and 200 with a second weight of 64 give (100 * 192 + 200 * 64) >> 8
// = 125.
Colour32 blend(Colour32 first, Colour32 second, std::uint32_t secondWeight) {
    if (secondWeight == 0) return first;
    const std::uint32_t firstWeight = 256 - secondWeight;
    // Two channels at a time; each product stays within its 16-bit lane.
    const std::uint32_t redBlue =
        (((first & 0x00ff00ffu) * firstWeight + (second & 0x00ff00ffu) * secondWeight) >> 8) & 0x00ff00ffu;
    // Alpha and green are moved down before the multiplication, which leaves their results in the
    // high byte of each lane, where they belong, so they need no shift back.
    const std::uint32_t alphaGreen =
        (((first >> 8) & 0x00ff00ffu) * firstWeight + ((second >> 8) & 0x00ff00ffu) * secondWeight) &
        0xff00ff00u;
    return redBlue | alphaGreen;
}

// The first and one past the last frame pixel whose samples touch screen
// pixels [from, to).
std::pair<int, int> samplesTouching(const std::vector<AxisSample>& samples, int from, int to) {
    // Both binary searches rely on first and second never falling from one sample to the next, as
    // in the samples axisSamples makes.
    const auto begin = std::partition_point(samples.begin(), samples.end(),
                                            [&](const AxisSample& sample) { return sample.second < from; });
    const auto end = std::partition_point(begin, samples.end(),
                                          [&](const AxisSample& sample) { return sample.first < to; });
    return {static_cast<int>(begin - samples.begin()), static_cast<int>(end - samples.begin())};
}

}  // namespace

PixelRect frameRect(int drawableWidth, int drawableHeight) {
    if (drawableWidth <= 0 || drawableHeight <= 0) return {};
    int width = drawableWidth;
    int height = drawableWidth * 3 / 4;
    // A 1920 x 1080 area would need a height of 1440, so the height becomes 1080, the width 1440,
    // and the bars are 240 wide on each side.
    if (height > drawableHeight) {
        height = drawableHeight;
        width = drawableHeight * 4 / 3;
    }
    return {(drawableWidth - width) / 2, (drawableHeight - height) / 2, width, height};
}

std::optional<ScreenPixel> screenPixelAt(const PixelRect& frame, double x, double y) {
    if (frame.empty()) return std::nullopt;
    // Rounding down, not towards zero, keeps a point just left of the frame at -1; a plain cast
    // would turn -0.2 into column 0.
    const double across = std::floor((x - frame.x) * kScreenWidth / frame.width);
    const double down = std::floor((y - frame.y) * kScreenHeight / frame.height);
    // Also false for a point that is not a number.
    if (!(across >= 0 && across < kScreenWidth && down >= 0 && down < kScreenHeight)) return std::nullopt;
    return ScreenPixel{static_cast<int>(across), static_cast<int>(down)};
}

int prescaleFactor(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return 1;
    // A 1440 x 1080 frame fits the screen min(4, 5) = 4 times. A 600 x 450 frame fits it once, so
    // the covering factors 2 and 3 are taken instead and the larger, 3, wins.
    const int fitting = std::min(frameWidth / pictureWidth, frameHeight / pictureHeight);
    if (fitting >= 2) return fitting;
    // Scaling down by less than 2 still gives every screen pixel a frame
    // pixel of its own.
    const auto covering = [](int frameLength, int screenLength) {
        return (frameLength + screenLength - 1) / screenLength;
    };
    return std::max({1, covering(frameWidth, pictureWidth), covering(frameHeight, pictureHeight)});
}

bool scalesSharply(int frameWidth, int frameHeight) {
    return std::min(frameWidth / kScreenWidth, frameHeight / kScreenHeight) < 2;
}

PixelSize startingWindowSize(int usableWidth, int usableHeight, double pixelsPerUnit) {
    // Room for the window manager's frame and a little desktop around it.
    const auto withoutMargin = [&](int length) {
        // The margin is a twentieth of the length but at least 32 window units, taken off before
        // the conversion to drawable pixels.
        return static_cast<double>(length - std::max(length / 20, kLeastMargin)) * pixelsPerUnit;
    };
    // A usable 1920 x 1080 at one pixel a unit leaves 1824 x 1026, which holds 5.7 and 4.275
    // multiples; the factor is 4 and the window 1280 x 960.
    const int factor = std::max(1, static_cast<int>(std::min(withoutMargin(usableWidth) / kStartWidth,
                                                             withoutMargin(usableHeight) / kStartHeight)));
    const auto inUnits = [&](int pixels) {
        return static_cast<int>(std::lround(static_cast<double>(factor * pixels) / pixelsPerUnit));
    };
    return {inUnits(kStartWidth), inUnits(kStartHeight)};
}

std::vector<AxisSample> axisSamples(int screenLength, int prescale, int frameLength) {
    if (frameLength <= 0) return {};
    std::vector<AxisSample> samples(static_cast<std::size_t>(frameLength));
    const int enlargedLength = screenLength * prescale;
    // For 320 pixels enlarged 4 times into 1440, step is 8/9. Frame pixel 4 then lies at 4.5 * 8/9
    // - 0.5 = 3.5, halfway between enlarged pixels 3 and 4, so it blends screen pixels 0 and 1
    // with weight 128.
    const double step = static_cast<double>(enlargedLength) / frameLength;
    for (int i = 0; i < frameLength; ++i) {
        // The frame pixel's centre, in enlarged pixels whose centres lie at
        // whole numbers.
        const double position = std::clamp((i + 0.5) * step - 0.5, 0.0, enlargedLength - 1.0);
        const int before = static_cast<int>(std::floor(position));
        const int after = std::min(before + 1, enlargedLength - 1);
        AxisSample& sample = samples[static_cast<std::size_t>(i)];
        sample.first = static_cast<std::uint16_t>(before / prescale);
        sample.second = static_cast<std::uint16_t>(after / prescale);
        if (sample.first != sample.second) {
            sample.secondWeight = static_cast<std::uint16_t>(std::lround((position - before) * 256.0));
        }
        // A weight that rounds to 0 shows nothing of the second pixel, so samplesTouching must not
        // count this sample as touching it.
        if (sample.secondWeight == 0) sample.second = sample.first;
    }
    return samples;
}

void FrameScaler::resize(int frameWidth, int frameHeight) {
    const int prescale = prescaleFactor(frameWidth, frameHeight);
    columns_ = axisSamples(kScreenWidth, prescale, frameWidth);
    rows_ = axisSamples(kScreenHeight, prescale, frameHeight);
}

PixelRect FrameScaler::frameAreaOf(const ChangedArea& area) const {
    if (area.empty()) return {};
    // Frame pixels that merely blend in an edge of the area are included, or a redraw would leave
    // stale mixed colours there. With the 1440-wide frame, screen column 1 reaches frame columns 4
    // to 9.
    const auto [left, right] = samplesTouching(columns_, area.left, area.right);
    const auto [top, bottom] = samplesTouching(rows_, area.top, area.bottom);
    return {left, top, right - left, bottom - top};
}

void FrameScaler::draw(const ScreenPixels& screen, const ColourTable& colours, const PixelRect& area,
                       Colour32* frame, int pitch) const {
    drawSampled(screen.data(), kScreenWidth, columns_, rows_, colours, area, frame, pitch);
}

void drawSampled(const ColourNumber* picture, int pictureWidth, const std::vector<AxisSample>& columns,
                 const std::vector<AxisSample>& rows, const ColourTable& colours, const PixelRect& area,
                 Colour32* frame, int pitch) {
    const auto width = static_cast<std::size_t>(pictureWidth);
    for (int y = area.y; y < area.y + area.height; ++y) {
        // Neither index is checked: the area must lie within the samples, and the samples within
        // the picture.
        const AxisSample& row = rows[static_cast<std::size_t>(y)];
        const ColourNumber* upper = picture + static_cast<std::size_t>(row.first) * width;
        const ColourNumber* lower = picture + static_cast<std::size_t>(row.second) * width;
        Colour32* out = frame + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = area.x; x < area.x + area.width; ++x) {
            const AxisSample& column = columns[static_cast<std::size_t>(x)];
            // Colour numbers are looked up before blending, since a number between two palette
            // entries is not a colour between them.
            const Colour32 top =
                blend(colours[upper[column.first]], colours[upper[column.second]], column.secondWeight);
            if (row.secondWeight == 0) {
                out[x] = top;
                continue;
            }
            const Colour32 bottom =
                blend(colours[lower[column.first]], colours[lower[column.second]], column.secondWeight);
            out[x] = blend(top, bottom, row.secondWeight);
        }
    }
}

}  // namespace glow
