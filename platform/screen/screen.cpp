/*
 * Keeps the pixels, text position and colour of a graphics screen and carries out drawing on them.
 * Operations check the mode and their arguments before they change anything, and throw ScreenError
 * on a violation. Those that alter pixels also raise the revision, by which hosts notice a change.
 * Text goes through printLine, which draws glyphs and lets endLine move to the next row or scroll;
 * captureBlock and xorBlock exchange rectangles with a PixelBlock through its stored bytes.
 */
#include "platform/screen/screen.h"

#include <algorithm>
#include <cstdlib>

namespace glow {
namespace {

[[noreturn]] void reject(const char* operation, const std::string& what) {
    throw ScreenError(std::string(operation) + ": " + what);
}

void requireRange(const char* operation, const char* name, int value, int low, int high) {
    if (value < low || value > high) {
        reject(operation, std::string(name) + " " + std::to_string(value) + " is outside " +
                              std::to_string(low) + ".." + std::to_string(high));
    }
}

// Low byte first. A buffer too short for the word reads as 0, so a block without a full header has
// no width or no height.
std::uint16_t readWord(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    if (bytes.size() < at + 2) return 0;
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

int PixelBlock::width() const { return readWord(buffer_, 0) / 8; }

int PixelBlock::height() const { return readWord(buffer_, 2); }

// At least 4 for the header, even for an empty block, which is why xorBlock refuses a buffer
// smaller than that.
std::size_t PixelBlock::storedBytes() const {
    return 4 + static_cast<std::size_t>(width()) * static_cast<std::size_t>(height());
}

// Does no range check; xorBlock compares storedBytes with the buffer size before it reads any
// pixel.
ColourNumber PixelBlock::pixel(int x, int y) const {
    return buffer_[4 + static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) +
                   static_cast<std::size_t>(x)];
}

Screen::Screen() = default;

void Screen::enterGraphicsMode() {
    graphicsMode_ = true;
    palette_ = kDefaultPalette;
    pixels_.fill(0);
    colour_ = 15;
    row_ = 1;
    column_ = 1;
    ++revision_;
}

void Screen::requireGraphicsMode(const char* operation) const {
    if (!graphicsMode_) reject(operation, "called before enterGraphicsMode");
}

void Screen::clearScreen() {
    requireGraphicsMode("clearScreen");
    pixels_.fill(0);
    row_ = 1;
    column_ = 1;
    ++revision_;
}

void Screen::setTextColour(int colour) {
    requireGraphicsMode("setTextColour");
    requireRange("setTextColour", "colour", colour, 0, 255);
    // Pixels already drawn keep their colour numbers, so the revision stays as it is.
    colour_ = colour;
}

void Screen::setTextPosition(int row, int column) {
    requireGraphicsMode("setTextPosition");
    requireRange("setTextPosition", "row", row, 1, kTextRows);
    requireRange("setTextPosition", "column", column, 1, kTextColumns);
    row_ = row;
    column_ = column;
}

void Screen::setTextRow(int row) {
    requireGraphicsMode("setTextRow");
    requireRange("setTextRow", "row", row, 1, kTextRows);
    row_ = row;
}

void Screen::printLine(std::string_view text) {
    requireGraphicsMode("printLine");
    const auto length = static_cast<long>(text.size());
    // Text that would not fit in the rest of the row starts on a fresh one: at column 35, 7
    // characters need 34 + 7 = 41 columns. Text starting at column 1 is not moved and breaks after
    // column 40.
    if (column_ > 1 && column_ - 1 + length > kTextColumns) endLine();
    for (char byte : text) {
        // The break waits until another glyph follows, so a text of exactly 40 characters ends its
        // row once and leaves no blank row behind.
        if (column_ == kTextColumns + 1) endLine();
        drawGlyph(row_, column_, static_cast<std::uint8_t>(byte));
        column_ = std::min(column_ + 1, kTextColumns + 1);
    }
    endLine();
}

void Screen::drawGlyph(int row, int column, std::uint8_t code) {
    const Glyph& glyph = kGlyphs[code];
    const int left = (column - 1) * kCellSize;
    const int top = (row - 1) * kCellSize;
    const auto ink = static_cast<ColourNumber>(colour_);
    for (int dy = 0; dy < kCellSize; ++dy) {
        for (int dx = 0; dx < kCellSize; ++dx) {
            const bool set = (glyph[static_cast<std::size_t>(dy)] & (0x80 >> dx)) != 0;
            // Unset glyph pixels are written as 0, so a glyph replaces whatever its cell held
            // before.
            pixels_[pixelIndex(left + dx, top + dy)] = set ? ink : ColourNumber{0};
        }
    }
    ++revision_;
}

void Screen::endLine() {
    column_ = 1;
    // From row 24, and also from row 25, the area scrolls and the position ends up on row 24.
    if (row_ < kScrollingRows) {
        ++row_;
        return;
    }
    // Rows 2..24 move up one row; row 24 turns black; row 25 stays.
    const std::size_t rowBytes = static_cast<std::size_t>(kScreenWidth) * kCellSize;
    const std::size_t areaBytes = rowBytes * kScrollingRows;
    // The ranges overlap, which a forward copy allows because the destination starts before the
    // source.
    std::copy(pixels_.begin() + static_cast<long>(rowBytes), pixels_.begin() + static_cast<long>(areaBytes),
              pixels_.begin());
    std::fill(pixels_.begin() + static_cast<long>(areaBytes - rowBytes),
              pixels_.begin() + static_cast<long>(areaBytes), ColourNumber{0});
    row_ = kScrollingRows;
    ++revision_;
}

int Screen::pixelAt(int x, int y) const {
    requireGraphicsMode("pixelAt");
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return -1;
    return pixels_[pixelIndex(x, y)];
}

void Screen::captureBlock(int x1, int y1, int x2, int y2, PixelBlock& into) const {
    requireGraphicsMode("captureBlock");
    requireRange("captureBlock", "x1", x1, 0, kScreenWidth - 1);
    requireRange("captureBlock", "y1", y1, 0, kScreenHeight - 1);
    requireRange("captureBlock", "x2", x2, 0, kScreenWidth - 1);
    requireRange("captureBlock", "y2", y2, 0, kScreenHeight - 1);
    // The two corners may come in any order, and both belong to the block, hence the + 1 in the
    // sizes.
    const int left = std::min(x1, x2);
    const int top = std::min(y1, y2);
    const int width = std::abs(x2 - x1) + 1;
    const int height = std::abs(y2 - y1) + 1;
    const std::size_t needed = 4 + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Checked before the first write, so a refused capture leaves the buffer as it was.
    if (needed > into.bufferBytes()) {
        reject("captureBlock", "a " + std::to_string(width) + " x " + std::to_string(height) +
                                   " block needs " + std::to_string(needed) + " bytes but the buffer holds " +
                                   std::to_string(into.bufferBytes()));
    }
    auto& bytes = into.buffer_;
    // At most 320 * 8 = 2560, which fits the 16-bit field. A 10 x 5 block stores the header bytes
    // 80, 0, 5, 0 and takes 54 bytes in all.
    const auto bitsPerRow = static_cast<std::uint16_t>(width * 8);
    bytes[0] = static_cast<std::uint8_t>(bitsPerRow & 0xff);
    bytes[1] = static_cast<std::uint8_t>(bitsPerRow >> 8);
    bytes[2] = static_cast<std::uint8_t>(height & 0xff);
    bytes[3] = static_cast<std::uint8_t>(height >> 8);
    std::size_t at = 4;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x)
            bytes[at++] = pixels_[pixelIndex(x, y)];
    }
}

void Screen::xorBlock(int x, int y, const PixelBlock& block) {
    requireGraphicsMode("xorBlock");
    const int width = block.width();
    const int height = block.height();
    if (block.storedBytes() > block.bufferBytes()) {
        reject("xorBlock", "the block's stored size exceeds its buffer");
    }
    if (x < 0 || y < 0 || x + width - 1 > kScreenWidth - 1 || y + height - 1 > kScreenHeight - 1) {
        reject("xorBlock", "a " + std::to_string(width) + " x " + std::to_string(height) + " block at (" +
                               std::to_string(x) + ", " + std::to_string(y) +
                               ") does not lie wholly on the screen");
    }
    for (int dy = 0; dy < height; ++dy) {
        for (int dx = 0; dx < width; ++dx) {
            // Drawing the same block twice at one place restores the pixels, since a ^ b ^ b is a.
            pixels_[pixelIndex(x + dx, y + dy)] ^= block.pixel(dx, dy);
        }
    }
    // An empty block passes the checks but changes no pixel, so hosts need not present again.
    if (width > 0 && height > 0) ++revision_;
}

}  // namespace glow
