/*
 * Turns successive pixel frames into escape sequences that update a terminal in place. Each frame
 * is compared with the pixels last kept, changed cells are read back as a glyph with two palette
 * colours, and those whose look differs are written out. The object mirrors the terminal's cursor,
 * colours and cells, so the returned bytes must reach the terminal complete and in order, or later
 * frames build on a wrong state. A size change or a request to repaint drops that mirror, and the
 * next frame that fits clears and redraws.
 */
#include "platform/hosts/terminal/terminal_picture.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/codepage437.h"

namespace glow {
namespace {

constexpr std::string_view kBeginSynchronizedUpdate = "\x1b[?2026h";
constexpr std::string_view kEndSynchronizedUpdate = "\x1b[?2026l";
constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";

// Takes 16 to 255; a lower number would index the cube table with a negative value. From 232 up it
// is a grey ramp, 8 to 238 in steps of 10. Below that it is 16 + 36r + 6g + b: 196 gives cube 180,
// so r = 5, g = 0, b = 0, which is 255, 0, 0.
Rgb8 xtermColour(int number) {
    if (number >= 232) {
        const auto level = static_cast<std::uint8_t>(8 + 10 * (number - 232));
        return {level, level, level};
    }
    static constexpr std::uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
    const int cube = number - 16;
    return {kCubeLevels[cube / 36], kCubeLevels[cube / 6 % 6], kCubeLevels[cube % 6]};
}

// Encodes at most three bytes, so characters must lie below 0x10000. U+2500 becomes e2 94 80.
void appendUtf8(char32_t character, std::string& out) {
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xc0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (character & 0x3f));
    }
}

// writeCell and setColours must agree on this set: these glyphs go out as a space, which is why
// their foreground can be skipped.
bool isBlankGlyph(std::uint8_t glyph) { return glyph == 32 || glyph == 0 || glyph == 255; }

}  // namespace

std::uint8_t nearestXtermColour(Rgb8 colour) {
    int best = 16;
    int bestDistance = 1 << 30;
    for (int number = 16; number < 256; ++number) {
        const Rgb8 candidate = xtermColour(number);
        const int dr = candidate.r - colour.r;
        const int dg = candidate.g - colour.g;
        const int db = candidate.b - colour.b;
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest number on a tie.
        if (distance < bestDistance) {
            best = number;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

ColourDepth colourDepthFromEnvironment(const char* colorterm) {
    // A string_view must not be built from a null pointer, so an unset variable counts as empty
    // and gives 256 colours.
    const std::string_view value = colorterm != nullptr ? colorterm : "";
    return value == "truecolor" || value == "24bit" ? ColourDepth::trueColour : ColourDepth::xterm256;
}

// Builds both SGR codes of each palette entry once, so drawing a cell just appends strings. The
// shared part starts with 8; a leading 3 makes it a foreground (38) and a 4 a background (48).
TerminalPicture::TerminalPicture(const std::array<Rgb6, 256>& palette, ColourDepth depth) {
    for (std::size_t number = 0; number < palette.size(); ++number) {
        const Rgb8 colour = {widenLevel(palette[number].r), widenLevel(palette[number].g),
                             widenLevel(palette[number].b)};
        std::string code;
        if (depth == ColourDepth::trueColour) {
            code = "8;2;" + std::to_string(colour.r) + ";" + std::to_string(colour.g) + ";" +
                   std::to_string(colour.b);
        } else {
            code = "8;5;" + std::to_string(nearestXtermColour(colour));
        }
        foregroundCodes_[number] = "3" + code;
        backgroundCodes_[number] = "4" + code;
    }
}

void TerminalPicture::setTerminalSize(int columns, int rows) {
    if (columns == columns_ && rows == rows_) return;
    columns_ = columns;
    rows_ = rows;
    // Terminal positions count from 1: 80 columns leave 40 spare, so the picture starts at column
    // 21. The lower bound of 1 matters when the terminal is smaller than the picture.
    originRow_ = std::max(1, (rows - kTextRows) / 2 + 1);
    originColumn_ = std::max(1, (columns - kTextColumns) / 2 + 1);
    shownValid_ = false;
    enlargeRequestShown_ = false;
}

std::string TerminalPicture::frame(const ScreenPixels& pixels) {
    std::string out;
    if (!fits()) {
        if (enlargeRequestShown_) return out;
        enlargeRequestShown_ = true;
        shownValid_ = false;
        const std::string size = std::to_string(kTextColumns) + " x " + std::to_string(kTextRows);
        std::string request = "Please enlarge the terminal to " + size;
        // The full request takes 38 columns and the short one 18; a still narrower terminal gets
        // the text cut at its width, so that it does not wrap.
        if (static_cast<int>(request.size()) > columns_) request = "Enlarge to " + size;
        out.append(kResetAndClear).append("\x1b[H");
        out.append(request, 0, static_cast<std::size_t>(std::max(columns_, 0)));
        cursorRow_ = cursorColumn_ = 0;
        foreground_ = background_ = -1;
        return out;
    }

    std::vector<std::pair<int, CellLook>> changes;
    for (int row = 1; row <= kTextRows; ++row) {
        for (int column = 1; column <= kTextColumns; ++column) {
            if (shownValid_ && !cellPixelsChanged(pixels, column, row)) continue;
            // Kept even if the look turns out the same, so that an unchanged cell is not read
            // again on the next frame.
            keepCellPixels(pixels, column, row);
            const int index = (row - 1) * kTextColumns + (column - 1);
            const CellLook look = readCell(pixels, column, row);
            if (!shownValid_ || look != shown_[static_cast<std::size_t>(index)])
                changes.emplace_back(index, look);
        }
    }
    if (changes.empty()) return out;

    // A frame of several cells is shown at once where the terminal can.
    const bool synchronized = changes.size() > 1;
    if (synchronized) out.append(kBeginSynchronizedUpdate);
    if (!shownValid_) {
        out.append(kResetAndClear);
        // Clearing does not move the cursor, and the reset leaves default colours that match no
        // palette number, so both count as unknown and the first cell sets them explicitly.
        cursorRow_ = cursorColumn_ = 0;
        foreground_ = background_ = -1;
    }
    // Changes are in row order, left to right, which lets moveTo skip the move between neighbours
    // or use a short forward one.
    for (const auto& [index, look] : changes)
        writeCell(index, look, out);
    if (synchronized) out.append(kEndSynchronizedUpdate);
    shownValid_ = true;
    return out;
}

bool TerminalPicture::cellPixelsChanged(const ScreenPixels& pixels, int column, int row) const {
    const std::size_t left = static_cast<std::size_t>((column - 1) * kCellSize);
    for (int y = (row - 1) * kCellSize; y < row * kCellSize; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * kScreenWidth + left;
        if (!std::equal(pixels.begin() + static_cast<long>(start),
                        pixels.begin() + static_cast<long>(start + kCellSize),
                        shownPixels_.begin() + static_cast<long>(start))) {
            return true;
        }
    }
    return false;
}

void TerminalPicture::keepCellPixels(const ScreenPixels& pixels, int column, int row) {
    const std::size_t left = static_cast<std::size_t>((column - 1) * kCellSize);
    for (int y = (row - 1) * kCellSize; y < row * kCellSize; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * kScreenWidth + left;
        std::copy_n(pixels.begin() + static_cast<long>(start), kCellSize,
                    shownPixels_.begin() + static_cast<long>(start));
    }
}

void TerminalPicture::writeCell(int index, const CellLook& look, std::string& out) {
    // Index 85 is two rows down and five columns right of the origin.
    const int row = originRow_ + index / kTextColumns;
    const int column = originColumn_ + index % kTextColumns;
    moveTo(row, column, out);
    setColours(look, out);
    appendUtf8(isBlankGlyph(look.glyph) ? U' ' : unicodeOfGlyph(look.glyph), out);
    // Past the last column the cursor's place depends on the terminal.
    cursorColumn_ = column + 1 <= columns_ ? column + 1 : 0;
    shown_[static_cast<std::size_t>(index)] = look;
}

void TerminalPicture::moveTo(int row, int column, std::string& out) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    // cursorColumn_ can be 0 while the row is still known, and a relative move from an unknown
    // column would land anywhere.
    if (row == cursorRow_ && cursorColumn_ > 0 && column > cursorColumn_) {
        const int distance = column - cursorColumn_;
        out.append("\x1b[");
        // A count of 1 is the default: from column 10, column 13 takes ESC[3C and column 11 just
        // ESC[C.
        if (distance > 1) out.append(std::to_string(distance));
        out.append("C");
    } else {
        out.append("\x1b[").append(std::to_string(row));
        if (column > 1) out.append(";").append(std::to_string(column));
        out.append("H");
    }
    cursorRow_ = row;
    cursorColumn_ = column;
}

void TerminalPicture::setColours(const CellLook& look, std::string& out) {
    // A blank shows no foreground, so it keeps whatever is set.
    const bool setForeground = !isBlankGlyph(look.glyph) && foreground_ != look.foreground;
    const bool setBackground = background_ != look.background;
    if (!setForeground && !setBackground) return;
    out.append("\x1b[");
    if (setForeground) out.append(foregroundCodes_[look.foreground]);
    if (setForeground && setBackground) out.append(";");
    if (setBackground) out.append(backgroundCodes_[look.background]);
    out.append("m");
    // Records just what was sent; noting a blank's skipped foreground would make a later glyph of
    // that colour appear in the old one.
    if (setForeground) foreground_ = look.foreground;
    if (setBackground) background_ = look.background;
}

}  // namespace glow
