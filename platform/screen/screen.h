#pragma once

// The 320 x 200, 256-colour screen with its 40 x 25 text grid: plain,
// deterministic state and the operations the editor draws with. Hosts only
// read the pixels and the palette to show them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/reference_data.h"

namespace glow {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kCellSize = 8;
inline constexpr int kTextColumns = 40;
inline constexpr int kTextRows = 25;
// Rows 1..24 scroll; row 25 lies below the scrolling area.
inline constexpr int kScrollingRows = 24;

using ColourNumber = std::uint8_t;
using ScreenPixels = std::array<ColourNumber, kScreenWidth * kScreenHeight>;

// Where pixel (x, y) lies in ScreenPixels, which holds the screen row by row.
// Widened before it multiplies, so that no product overflows an int.
constexpr std::size_t pixelIndex(int x, int y) {
    return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
}

// A screen operation called with an argument outside its range. It ends the run.
class ScreenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A captured rectangle of pixels in its stored form: a 16-bit count of bits
// per row (width x 8), a 16-bit height, then one byte a pixel, row by row,
// inside a buffer of fixed size.
class PixelBlock {
public:
    explicit PixelBlock(std::size_t bufferBytes) : buffer_(bufferBytes, 0) {}

    std::size_t bufferBytes() const { return buffer_.size(); }
    int width() const;
    int height() const;
    std::size_t storedBytes() const;
    ColourNumber pixel(int x, int y) const;

private:
    friend class Screen;
    std::vector<std::uint8_t> buffer_;
};

class Screen {
public:
    Screen();

    // Every pixel 0, the default palette, text colour 15, position (1, 1).
    void enterGraphicsMode();
    void clearScreen();
    void setTextColour(int colour);
    void setTextPosition(int row, int column);
    void setTextRow(int row);
    void printLine(std::string_view text);
    int pixelAt(int x, int y) const;
    void captureBlock(int x1, int y1, int x2, int y2, PixelBlock& into) const;
    void xorBlock(int x, int y, const PixelBlock& block);

    const ScreenPixels& pixels() const { return pixels_; }
    ColourNumber pixel(int x, int y) const { return pixels_[pixelIndex(x, y)]; }
    const std::array<Rgb6, 256>& palette() const { return palette_; }
    int textRow() const { return row_; }
    // 41 means the last glyph filled column 40.
    int textColumn() const { return column_; }
    int textColour() const { return colour_; }

    // Grows with every operation that may change pixels, so that a host can
    // skip presenting a screen that cannot have changed.
    std::uint64_t revision() const { return revision_; }

private:
    void requireGraphicsMode(const char* operation) const;
    void drawGlyph(int row, int column, std::uint8_t code);
    void endLine();

    ScreenPixels pixels_{};
    std::array<Rgb6, 256> palette_{};
    bool graphicsMode_ = false;
    int row_ = 1;
    int column_ = 1;
    int colour_ = 15;
    std::uint64_t revision_ = 0;
};

}  // namespace glow
