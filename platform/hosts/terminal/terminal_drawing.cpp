#include "platform/hosts/terminal/terminal_drawing.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/hosts/posix/program_title.h"
#include "platform/text/codepage437.h"
#include "platform/text/shown_text.h"
#include "platform/text/utf8.h"

namespace glow {
namespace {

constexpr std::string_view kBeginSynchronizedUpdate = "\x1b[?2026h";
constexpr std::string_view kEndSynchronizedUpdate = "\x1b[?2026l";
constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";

bool isBlankGlyph(std::uint8_t glyph) { return glyph == 32 || glyph == 0 || glyph == 255; }

}  // namespace

std::string terminalTitle(std::string_view notice, ShownCharacters characters) {
    return "\x1b]2;" + shownName(programTitle(notice), characters) + "\x1b\\";
}

TerminalDrawing::TerminalDrawing(const std::array<Rgb6, 256>& palette, ColourDepth depth,
                                 GlyphCharacters characters)
    : palette_(palette), depth_(depth), characters_(characters) {}

const std::string& TerminalDrawing::colourCode(ColourNumber colour, bool foreground) {
    std::string& code = (foreground ? foregroundCodes_ : backgroundCodes_)[colour];
    if (!code.empty()) return code;
    const Rgb8 exact = widenColour(palette_[colour]);
    if (depth_ == ColourDepth::trueColour) {
        code = (foreground ? "38;2;" : "48;2;") + std::to_string(exact.r) + ";" + std::to_string(exact.g) +
               ";" + std::to_string(exact.b);
    } else if (depth_ == ColourDepth::xterm256) {
        // The screen's palette is the VGA's default one, whose terminal
        // colours were chosen at build time.
        code = (foreground ? "38;5;" : "48;5;") + std::to_string(xtermColourOfDefaultPalette(colour));
    } else {
        const int count = depth_ == ColourDepth::ansi16 ? 16 : 8;
        const int basic = ansiColourOfDefaultPalette(colour, count);
        // 30..37 and 40..47, the bright ones 90..97 and 100..107.
        code = std::to_string((basic < 8 ? 30 : 82) + (foreground ? 0 : 10) + basic);
    }
    return code;
}

void TerminalDrawing::setTerminalSize(int columns, int rows) {
    if (columns == columns_ && rows == rows_) return;
    columns_ = columns;
    rows_ = rows;
    shown_ = Shown::nothing;
}

void TerminalDrawing::showNotice(std::function<std::string(std::size_t room)> text) {
    notice_ = std::move(text);
    ++noticeWanted_;
}

void TerminalDrawing::clearNotice() {
    if (!notice_) return;
    notice_ = nullptr;
    ++noticeWanted_;
}

void TerminalDrawing::noteDrawnRows(const ScreenPixels& pixels) {
    constexpr std::size_t kRowBytes = kCellSize * kScreenWidth;
    static constexpr std::array<ColourNumber, kRowBytes> kBlankRow{};
    for (int row = kTextRows; row > neededRows_; --row) {
        const ColourNumber* start = pixels.data() + static_cast<std::size_t>(row - 1) * kRowBytes;
        if (std::memcmp(start, kBlankRow.data(), kRowBytes) != 0) {
            neededRows_ = row;
            return;
        }
    }
}

TerminalDrawing::Layout TerminalDrawing::layoutFor() const {
    Layout layout;
    layout.neededRows = neededRows_;
    layout.fits = showsScreen();
    layout.originColumn = std::max(1, (columns_ - kTextColumns) / 2 + 1);
    if (rows_ >= kTextRows) {
        layout.originRow = (rows_ - kTextRows) / 2 + 1;
    } else {
        // The top rows, as many as there is room for: all that were drawn.
        layout.lastRow = std::max(rows_, 1);
    }
    if (layout.fits) {
        // Below the drawing, else on the last row while no screen row shown
        // there was drawn.
        if (rows_ > kTextRows) {
            layout.statusRow = layout.originRow + kTextRows;
        } else if (rows_ > neededRows_) {
            layout.statusRow = rows_;
        }
    }
    return layout;
}

std::vector<std::string> requestLines(int columns, int rows, int neededRows) {
    const std::string size = std::to_string(kTextColumns) + " x " + std::to_string(neededRows);
    // Shorter and shorter forms of the request, the size one word of it.
    const std::vector<std::vector<std::string>> forms = {
        {"Please", "enlarge", "the", "terminal", "to", size + ".", "Escape", "three", "times", "quits."},
        {"Enlarge", "the", "terminal", "to", size + ".", "Escape", "three", "times", "quits."},
        {"Enlarge", "to", size + ".", "Escape", "three", "times", "quits."},
        {"Enlarge", "to", size + "."},
        {size},
        {std::to_string(kTextColumns) + "x" + std::to_string(neededRows)},
    };
    const auto width = static_cast<std::size_t>(std::max(columns, 1));
    const auto height = static_cast<std::size_t>(std::max(rows, 1));
    for (const std::vector<std::string>& words : forms) {
        std::vector<std::string> lines(1);
        for (const std::string& word : words) {
            if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) lines.emplace_back();
            if (!lines.back().empty()) lines.back() += ' ';
            lines.back() += word;
        }
        const bool fits =
            lines.size() <= height &&
            std::all_of(lines.begin(), lines.end(), [&](const auto& line) { return line.size() <= width; });
        if (fits) return lines;
    }
    return {forms.back().front().substr(0, width)};
}

std::string TerminalDrawing::request() {
    const std::vector<std::string> lines = requestLines(columns_, rows_, neededRows_);
    std::string out(kResetAndClear);
    // In the middle of the terminal, each line centred.
    const int top = (std::max(rows_, 1) - static_cast<int>(lines.size())) / 2 + 1;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const int column = (std::max(columns_, 1) - static_cast<int>(lines[at].size())) / 2 + 1;
        out.append("\x1b[").append(std::to_string(top + static_cast<int>(at)));
        if (column > 1) out.append(";").append(std::to_string(column));
        out.append("H").append(lines[at]);
    }
    forgetCursorAndColours();
    return out;
}

std::string TerminalDrawing::frame(const ScreenPixels& pixels) {
    noteDrawnRows(pixels);
    const Layout layout = layoutFor();
    if (layout != layout_) shown_ = Shown::nothing;
    layout_ = layout;
    if (!layout_.fits) {
        std::string out;
        if (shown_ != Shown::request) {
            shown_ = Shown::request;
            if (noticePlace_ == NoticePlace::statusRow) noticePlace_ = NoticePlace::none;
            out = request();
        }
        writeNotice(pixels, out);
        return out;
    }

    const bool everything = shown_ != Shown::drawing;
    std::vector<std::pair<int, CellLook>> changes;
    for (int row = 1; row <= layout_.lastRow; ++row) {
        for (int column = 1; column <= kTextColumns; ++column) {
            if (!everything && !cellPixelsChanged(pixels, column, row)) continue;
            keepCellPixels(pixels, column, row);
            const int index = (row - 1) * kTextColumns + (column - 1);
            const CellLook look = readCell(pixels, column, row);
            if (everything || look != shownCells_[static_cast<std::size_t>(index)])
                changes.emplace_back(index, look);
        }
    }
    shown_ = Shown::drawing;
    std::string out;
    // A frame of several cells is shown at once where the terminal can.
    const bool synchronized = changes.size() > 1;
    if (synchronized) out.append(kBeginSynchronizedUpdate);
    if (everything) {
        out.append(kResetAndClear);
        forgetCursorAndColours();
        if (noticePlace_ == NoticePlace::statusRow) noticePlace_ = NoticePlace::none;
    }
    for (const auto& [index, look] : changes)
        writeCell(index, look, out);
    writeNotice(pixels, out);
    if (synchronized) out.append(kEndSynchronizedUpdate);
    return out;
}

void TerminalDrawing::writeNotice(const ScreenPixels& pixels, std::string& out) {
    const NoticePlace wanted = !notice_                 ? NoticePlace::none
                               : layout_.statusRow != 0 ? NoticePlace::statusRow
                                                        : NoticePlace::title;
    if (noticeWanted_ != noticeShown_ || wanted != noticePlace_) {
        if (noticePlace_ == NoticePlace::title || wanted == NoticePlace::title) titleShown_ = false;
        writeStatusRow(pixels, wanted, out);
        noticePlace_ = wanted;
        noticeShown_ = noticeWanted_;
    }
    if (!titleShown_) {
        out.append(terminalTitle(noticePlace_ == NoticePlace::title ? notice_(std::string::npos) : "",
                                 shownCharacters()));
        titleShown_ = true;
    }
}

void TerminalDrawing::writeStatusRow(const ScreenPixels& pixels, NoticePlace wanted, std::string& out) {
    if (noticePlace_ == NoticePlace::statusRow || wanted == NoticePlace::statusRow) {
        // The status row in the terminal's own colours; where it lies over
        // the drawing's blank rows, those cells are drawn again after.
        moveTo(layout_.statusRow, 1, out);
        out.append("\x1b[0m\x1b[2K");
        forgetCursorAndColours();
        const int screenRow = layout_.statusRow - layout_.originRow + 1;
        if (wanted != NoticePlace::statusRow && screenRow >= 1 && screenRow <= layout_.lastRow) {
            for (int column = 1; column <= kTextColumns; ++column)
                writeCell((screenRow - 1) * kTextColumns + column - 1, readCell(pixels, column, screenRow),
                          out);
        }
    }
    if (wanted == NoticePlace::statusRow) {
        const auto width = static_cast<std::size_t>(std::max(columns_, 1));
        // A notice that could act on the terminal (text from outside that
        // came through unescaped; beyond ASCII where the terminal is not
        // UTF-8) is shown escaped, in its room.
        std::string text = notice_(width);
        if (!printsAsItReads(text, shownCharacters()))
            text = shownName(text, shownCharacters()).substr(0, width);
        // Centred under the drawing; the terminal counts characters, not bytes.
        const std::size_t characters = characterCount(text);
        const int column = 1 + static_cast<int>(width - std::min(width, characters)) / 2;
        moveTo(layout_.statusRow, column, out);
        out.append(text);
        cursorColumn_ = 0;
    }
}

void TerminalDrawing::forgetCursorAndColours() {
    cursorRow_ = cursorColumn_ = 0;
    foreground_ = background_ = -1;
}

bool TerminalDrawing::cellPixelsChanged(const ScreenPixels& pixels, int column, int row) const {
    for (int y = (row - 1) * kCellSize; y < row * kCellSize; ++y) {
        const std::size_t start = pixelIndex((column - 1) * kCellSize, y);
        if (!std::equal(pixels.begin() + static_cast<long>(start),
                        pixels.begin() + static_cast<long>(start + kCellSize),
                        shownPixels_.begin() + static_cast<long>(start))) {
            return true;
        }
    }
    return false;
}

void TerminalDrawing::keepCellPixels(const ScreenPixels& pixels, int column, int row) {
    for (int y = (row - 1) * kCellSize; y < row * kCellSize; ++y) {
        const std::size_t start = pixelIndex((column - 1) * kCellSize, y);
        std::copy_n(pixels.begin() + static_cast<long>(start), kCellSize,
                    shownPixels_.begin() + static_cast<long>(start));
    }
}

void TerminalDrawing::writeCell(int index, const CellLook& look, std::string& out) {
    const int row = layout_.originRow + index / kTextColumns;
    const int column = layout_.originColumn + index % kTextColumns;
    moveTo(row, column, out);
    setColours(look, out);
    if (isBlankGlyph(look.glyph)) {
        out += ' ';
    } else if (characters_ == GlyphCharacters::ascii) {
        out += asciiStandInOfGlyph(look.glyph);
    } else {
        appendUtf8(out, unicodeOfGlyph(look.glyph));
    }
    // Past the last column the cursor's place depends on the terminal.
    cursorColumn_ = column + 1 <= columns_ ? column + 1 : 0;
    shownCells_[static_cast<std::size_t>(index)] = look;
}

void TerminalDrawing::moveTo(int row, int column, std::string& out) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    if (row == cursorRow_ && cursorColumn_ > 0 && column > cursorColumn_) {
        const int distance = column - cursorColumn_;
        out.append("\x1b[");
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

void TerminalDrawing::setColours(const CellLook& look, std::string& out) {
    // A blank shows no foreground, so it keeps whatever is set.
    const bool setForeground = !isBlankGlyph(look.glyph) && foreground_ != look.foreground;
    const bool setBackground = background_ != look.background;
    if (!setForeground && !setBackground) return;
    out.append("\x1b[");
    if (setForeground) out.append(colourCode(look.foreground, true));
    if (setForeground && setBackground) out.append(";");
    if (setBackground) out.append(colourCode(look.background, false));
    out.append("m");
    if (setForeground) foreground_ = look.foreground;
    if (setBackground) background_ = look.background;
}

}  // namespace glow
