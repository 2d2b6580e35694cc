#include "platform/hosts/window/picker_overlay.h"

#include <algorithm>
#include <cmath>

namespace glow {
namespace {

constexpr int kPictureWidth = kPickerColumns * kPickerItemPixels;
// The space kept between a picker in a bar and the bar's edges.
constexpr int kBarMargin = 4;
// A bar holds the pickers where their glyphs come out at least 11 drawable
// pixels wide, the size of a desktop's small text: the bars of 1920 x 1080
// in full screen do (11 x 14 pixels a glyph), those of a 1600 x 960 window do not.
constexpr double kLeastBarScale = 1.4;
constexpr ColourNumber kBorderColour = 7;

int tallestPicture() {
    return (std::max(pickerRows(Pick::Kind::glyph), pickerRows(Pick::Kind::colour)) + 1) * kPickerItemPixels;
}

int rounded(double length) { return static_cast<int>(std::lround(length)); }

Colour32 opaque(Rgb6 colour) {
    const Rgb8 rgb = widenColour(colour);
    return 0xff000000u | (Colour32{rgb.r} << 16) | (Colour32{rgb.g} << 8) | Colour32{rgb.b};
}

}  // namespace

int pickerBorder(const PixelRect& area) { return std::max(1, area.width / (2 * kPictureWidth)); }

PixelRect pickerArea(PixelSize drawable, BoardPosition currentCell, int pictureHeight) {
    const PixelRect frame = frameRect(drawable.width, drawable.height);
    if (frame.empty()) return {};
    // The drawable pixels of one screen pixel in the frame.
    const double across = static_cast<double>(frame.width) / kScreenWidth;
    const double down = static_cast<double>(frame.height) / kScreenHeight;
    const int tallest = tallestPicture();
    const bool leftHalf = currentCell.column <= kBoardColumns / 2;

    // In the bar on the current cell's side, as large as it holds, never
    // larger than over the frame.
    const int barLeft = leftHalf ? 0 : frame.x + frame.width;
    const int bar = leftHalf ? frame.x : drawable.width - barLeft;
    const int room = kBarMargin + std::max(1, rounded(across) / 2);
    const double shrink = std::min(
        {1.0, (bar - 2 * room) / (kPictureWidth * across), (drawable.height - 2 * room) / (tallest * down)});
    if (across * shrink >= kLeastBarScale) {
        const int width = rounded(kPictureWidth * across * shrink);
        const int top = (drawable.height - rounded(tallest * down * shrink)) / 2;
        return {barLeft + (bar - width) / 2, top, width, rounded(pictureHeight * down * shrink)};
    }

    // Over the half of the frame away from the current cell.
    const int width = rounded(kPictureWidth * across);
    const PixelRect placed{0, 0, width, rounded(pictureHeight * down)};
    const int border = pickerBorder(placed);
    const int left = leftHalf ? frame.x + frame.width - width - border : frame.x + border;
    const int top = frame.y + (frame.height - rounded(tallest * down)) / 2;
    return {left, top, placed.width, placed.height};
}

std::optional<PixelPoint> pickerPixelAt(const PixelRect& area, int pictureWidth, int pictureHeight, int x,
                                        int y) {
    if (area.empty() || x < area.x || y < area.y || x >= area.x + area.width || y >= area.y + area.height)
        return std::nullopt;
    return PixelPoint{(x - area.x) * pictureWidth / area.width, (y - area.y) * pictureHeight / area.height};
}

PickerOverlay drawPickerOverlay(const PickerPicture& picture, const std::array<Rgb6, 256>& palette,
                                const PixelRect& area) {
    PickerOverlay overlay;
    if (area.empty() || picture.width <= 0 || picture.height <= 0) return overlay;
    const int border = pickerBorder(area);
    overlay.area = {area.x - border, area.y - border, area.width + 2 * border, area.height + 2 * border};
    overlay.pixels.assign(
        static_cast<std::size_t>(overlay.area.width) * static_cast<std::size_t>(overlay.area.height),
        opaque(palette[kBorderColour]));

    ColourTable colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = opaque(palette[i]);
    const int prescale = prescaleFactor(area.width, area.height, picture.width, picture.height);
    const std::vector<AxisSample> columns = axisSamples(picture.width, prescale, area.width);
    const std::vector<AxisSample> rows = axisSamples(picture.height, prescale, area.height);
    Colour32* inside =
        overlay.pixels.data() + static_cast<std::ptrdiff_t>(border) * overlay.area.width + border;
    drawSampled(picture.pixels.data(), picture.width, columns, rows, colours, {0, 0, area.width, area.height},
                inside, overlay.area.width);
    return overlay;
}

PixelRect intersection(const PixelRect& a, const PixelRect& b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

void copyPickerOverlay(const PickerOverlay& overlay, const PixelRect& part, Colour32* drawable, int pitch) {
    const PixelRect clipped = intersection(part, overlay.area);
    if (clipped.empty()) return;
    for (int y = clipped.y; y < clipped.y + clipped.height; ++y) {
        const Colour32* from = overlay.pixels.data() +
                               static_cast<std::ptrdiff_t>(y - overlay.area.y) * overlay.area.width +
                               (clipped.x - overlay.area.x);
        std::copy_n(from, clipped.width, drawable + static_cast<std::ptrdiff_t>(y) * pitch + clipped.x);
    }
}

}  // namespace glow
