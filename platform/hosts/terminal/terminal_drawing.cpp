/*
 * Turns successive screen pictures into the escape sequences that take a terminal from what it
 * shows to what it should show. frame() settles the layout, compares the picture with the pixels
 * and cells kept from earlier frames, and appends the changed cells, the panel, the notice and the
 * words in that order. The methods that show or clear a notice, words or a panel only store the
 * wish and raise a counter, which the next frame compares with the one it last wrote. Cursor and
 * colours are tracked while output is built, so the strings must reach the terminal whole and in
 * order.
 */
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

// These glyphs are written as a space, which is why setColours can leave the foreground alone for
// them.
bool isBlankGlyph(std::uint8_t glyph) { return glyph == 32 || glyph == 0 || glyph == 255; }

}  // namespace

std::string terminalTitle(std::string_view notice, ShownCharacters characters) {
    return "\x1b]2;" + shownName(programTitle(notice), characters) + "\x1b\\";
}

TerminalDrawing::TerminalDrawing(const std::array<Rgb6, 256>& palette, ColourDepth depth,
                                 GlyphCharacters characters)
    : TerminalDrawing(palette, TerminalLook{depth, characters}) {}

TerminalDrawing::TerminalDrawing(const std::array<Rgb6, 256>& palette, const TerminalLook& look)
    : palette_(palette), look_(look) {
    chooseBasicColours();
}

void TerminalDrawing::chooseBasicColours() {
    // The table is read by colourCode for the basic colours only; true colour and the 256 colours
    // do without it.
    if (look_.depth != ColourDepth::ansi16 && look_.depth != ColourDepth::ansi8) return;
    basicColourOf_ =
        basicColoursOfPalette(palette_, look_.basicColours, look_.depth == ColourDepth::ansi16 ? 16 : 8);
}

const std::string& TerminalDrawing::colourCode(ColourNumber colour, bool foreground) {
    // An empty entry has not been worked out yet. The codes depend on the look, so setLook has to
    // empty both tables.
    std::string& code = (foreground ? foregroundCodes_ : backgroundCodes_)[colour];
    if (!code.empty()) return code;
    const Rgb8 exact = widenColour(palette_[colour]);
    if (look_.depth == ColourDepth::trueColour) {
        code = (foreground ? "38;2;" : "48;2;") + std::to_string(exact.r) + ";" + std::to_string(exact.g) +
               ";" + std::to_string(exact.b);
    } else if (look_.depth == ColourDepth::xterm256) {
        // The screen's palette is the VGA's default one, whose terminal
        // colours were chosen at build time.
        code = (foreground ? "38;5;" : "48;5;") + std::to_string(xtermColourOfDefaultPalette(colour));
    } else {
        // Basic colour 1 as foreground gives 30 + 1 = 31; basic colour 9 as background gives 82 +
        // 10 + 9 = 101.
        const int basic = basicColourOf_[colour];
        // 30..37 and 40..47, the bright ones 90..97 and 100..107.
        code = std::to_string((basic < 8 ? 30 : 82) + (foreground ? 0 : 10) + basic);
    }
    return code;
}

void TerminalDrawing::setTerminalSize(int columns, int rows) {
    if (columns == columns_ && rows == rows_) return;
    columns_ = columns;
    rows_ = rows;
    // A terminal may shift or drop its contents when its size changes, so the next frame clears it
    // and writes everything.
    shown_ = Shown::nothing;
}

void TerminalDrawing::setLook(const TerminalLook& look) {
    if (look == look_) return;
    look_ = look;
    // Reads look_, so it has to come after the assignment above.
    chooseBasicColours();
    foregroundCodes_ = {};
    backgroundCodes_ = {};
    repaintAll();
}

std::optional<ScreenCell> TerminalDrawing::screenCellAt(int column, int row) const {
    // While the request to enlarge stands there, or nothing does, no terminal cell belongs to the
    // screen.
    if (shown_ != Shown::drawing) return std::nullopt;
    const ScreenCell cell{column - layout_.originColumn + 1, row - layout_.originRow + 1};
    if (cell.column < 1 || cell.column > kTextColumns || cell.row < 1 || cell.row > layout_.lastRow)
        return std::nullopt;
    return cell;
}

std::optional<BoardPosition> TerminalDrawing::boardCellAt(int column, int row) const {
    const auto cell = screenCellAt(column, row);
    // Where the panel lies over the board the terminal shows the panel, so the board cell beneath
    // is not reported.
    if (!cell || cell->row > kBoardRows || (panelPlace_ && panelPlace_->contains(column, row)))
        return std::nullopt;
    return BoardPosition{cell->column, cell->row};
}

void TerminalDrawing::showNotice(Notice notice) {
    notice_ = std::move(notice);
    wordsCameLast_ = false;
    // The counter rises even for a notice with the same text, so the next frame writes it again.
    ++noticeWanted_;
}

void TerminalDrawing::clearNotice() {
    if (!notice_) return;
    notice_.reset();
    ++noticeWanted_;
}

void TerminalDrawing::noteDrawnRows(const ScreenPixels& pixels) {
    // Serves both as a count of pixels and as memcmp's count of bytes, which agree while a
    // ColourNumber is one byte.
    constexpr std::size_t kRowBytes = kCellSize * kScreenWidth;
    static constexpr std::array<ColourNumber, kRowBytes> kBlankRow{};
    // The scan goes up from the last row and ends at the first one with a pixel other than colour
    // 0. Rows already needed are not looked at, so neededRows_ can only grow here, even if a later
    // picture leaves the lower rows blank.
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
    // With 41 columns to spare this is 41 / 2 + 1 = 21: 20 free columns on the left and 21 on the
    // right. A terminal narrower than the drawing starts at column 1.
    layout.originColumn = std::max(1, (columns_ - kTextColumns) / 2 + 1);
    if (rows_ >= kTextRows) {
        layout.originRow = (rows_ - kTextRows) / 2 + 1;
    } else {
        // The top rows, as many as there is room for: all that were drawn.
        layout.lastRow = std::max(rows_, 1);
    }
    if (layout.fits) {
        // Below the drawing, else on the last rows while no screen row shown
        // there was drawn.
        if (rows_ > kTextRows) {
            layout.statusRow = layout.originRow + kTextRows;
            layout.freeRows = {layout.statusRow, rows_};
        } else if (rows_ > neededRows_) {
            // With 24 rows of which the drawing needs 22, rows 23 and 24 are free and the status
            // row is 24. Here it is the last free row, while below a whole drawing it is the
            // first; writeStatusRow allows for both.
            layout.statusRow = rows_;
            layout.freeRows = {neededRows_ + 1, rows_};
        }
    }
    return layout;
}

std::vector<std::string> wrapWords(const std::vector<std::string>& words, std::size_t width) {
    width = std::max<std::size_t>(width, 1);
    // There is at least one line from the start, so no words at all give one empty line.
    std::vector<std::string> lines(1);
    std::size_t lineCharacters = 0;
    for (const std::string& word : words) {
        std::size_t characters = characterCount(word);
        // The 1 is the space between words: at width 10, "Enlarge" and "to" make 7 + 1 + 2 = 10
        // and share a line, and a further word starts the next.
        if (lineCharacters > 0 && lineCharacters + 1 + characters > width) {
            lines.emplace_back();
            lineCharacters = 0;
        }
        if (lineCharacters > 0) {
            lines.back() += ' ';
            ++lineCharacters;
        }
        // lineCharacters is at most width here, so the unsigned difference cannot wrap. A word
        // that did not fit behind a space has already moved to a fresh line, so one that is cut
        // below starts at a line's beginning.
        if (characters <= width - lineCharacters) {
            lines.back() += word;
            lineCharacters += characters;
            continue;
        }
        // Longer than a line (a file's path): cut where the line is full.
        for (const char32_t character : decodeUtf8(word)) {
            // Tested before a character is added, so a word that ends exactly at the width leaves
            // no empty line behind. At width 10, 25 characters make lines of 10, 10 and 5, and the
            // next word may join the last.
            if (lineCharacters == width) {
                lines.emplace_back();
                lineCharacters = 0;
            }
            appendUtf8(lines.back(), character);
            ++lineCharacters;
        }
    }
    return lines;
}

std::vector<std::string> requestLines(int columns, int rows, int neededRows) {
    // Kept as one word with its spaces inside, so that wrapping does not split the size over two
    // lines.
    const std::string size = std::to_string(kTextColumns) + " x " + std::to_string(neededRows);
    // Shorter and shorter forms of the request, the size one word of it;
    // all but the last few say how to quit without seeing the screen.
    const std::vector<std::vector<std::string>> forms = {
        {"Please", "enlarge", "the", "terminal", "to", size + ".", "Escape", "three", "times", "quits."},
        {"Enlarge", "the", "terminal", "to", size + ".", "Escape", "three", "times", "quits."},
        {"Enlarge", "to", size + ".", "Escape", "three", "times", "quits."},
        {"Enlarge", "to", size + ".", "3 x Esc", "quits."},
        {size + ".", "3 x Esc", "quits."},
        {"Enlarge", "to", size + "."},
        {size},
        {std::to_string(kTextColumns) + "x" + std::to_string(neededRows)},
    };
    const auto width = static_cast<std::size_t>(std::max(columns, 1));
    const auto height = static_cast<std::size_t>(std::max(rows, 1));
    for (const std::vector<std::string>& words : forms) {
        // In whole words: a form with a word too long for a line does not fit.
        if (!std::all_of(words.begin(), words.end(), [&](const auto& word) { return word.size() <= width; }))
            continue;
        std::vector<std::string> lines = wrapWords(words, width);
        if (lines.size() <= height) return lines;
    }
    // Reached only when even the shortest form is wider than the terminal, since one word that
    // fits makes one line and height is at least 1. As much of its start as fits is shown.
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
    // The reset and the text have changed the terminal's colours and cursor behind the tracked
    // values.
    forgetCursorAndColours();
    return out;
}

std::string TerminalDrawing::frame(const ScreenPixels& pixels) {
    // Has to come before layoutFor, which reads neededRows_.
    noteDrawnRows(pixels);
    const Layout layout = layoutFor();
    // Any difference brings a full redraw, since each cell may have a new place. neededRows is
    // part of the comparison, so a newly drawn lower row also renews the request with its new
    // size.
    if (layout != layout_) shown_ = Shown::nothing;
    layout_ = layout;
    if (!layout_.fits) {
        std::string out;
        // The request is written once and then left alone until the layout or the terminal's size
        // changes or something else asks for a repaint.
        if (shown_ != Shown::request) {
            shown_ = Shown::request;
            // The request clears the terminal, and with it a notice on its rows, the panel and the
            // words, so their recorded places are dropped as well.
            if (noticePlace_ == NoticePlace::statusRow) noticePlace_ = NoticePlace::none;
            out = request();
            panelPlace_.reset();
            wordsShownRow_ = 0;
        }
        textRows_ = textRowsFor();
        // Still called while the request stands, as it also keeps the window's title up to date.
        writeNotice(pixels, out);
        return out;
    }

    const bool everything = shown_ != Shown::drawing;
    std::vector<std::pair<int, CellLook>> changes;
    for (int row = 1; row <= layout_.lastRow; ++row) {
        for (int column = 1; column <= kTextColumns; ++column) {
            // Comparing pixels first spares reading the cell's glyph and colours where nothing
            // changed. On a full redraw the kept pixels say nothing about the terminal, so they
            // are not asked.
            if (!everything && !cellPixelsChanged(pixels, column, row)) continue;
            // Kept for cells under the panel too: uncoverPanel reads those from the current
            // picture when the panel goes.
            keepCellPixels(pixels, column, row);
            const int index = (row - 1) * kTextColumns + (column - 1);
            // What the panel covers is drawn when it closes.
            if (underPanel(index)) continue;
            const CellLook look = readCell(pixels, column, row);
            // Different pixels can still read as the same cell, and then there is nothing to
            // write.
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
        // After the clear, the cursor, the colours and the places of notice, panel and words no
        // longer hold. Resetting them makes the calls below write each of them again.
        forgetCursorAndColours();
        if (noticePlace_ == NoticePlace::statusRow) noticePlace_ = NoticePlace::none;
        panelPlace_.reset();
        wordsShownRow_ = 0;
    }
    for (const auto& [index, look] : changes)
        writeCell(index, look, out);
    // Comes after the cells because a panel that has just opened has no recorded place yet: the
    // changed cells beneath it were written as usual and must be covered now.
    writePanel(pixels, out);
    // The notice first: it clears the rows it leaves, which the words may take.
    textRows_ = textRowsFor();
    writeNotice(pixels, out);
    writeWords(pixels, out);
    if (synchronized) out.append(kEndSynchronizedUpdate);
    return out;
}

TerminalDrawing::TextRows TerminalDrawing::textRowsFor() const {
    const TextRows all{0, layout_.statusRow, layout_.freeRows};
    if (!words_ || layout_.statusRow == 0) return all;
    const auto [first, last] = layout_.freeRows;
    // The words take the first free row and the notice the rest: free rows 26 to 28 with status
    // row 26 give the words 26 and the notice 27 to 28, starting at 27.
    if (last > first) return {first, std::max(layout_.statusRow, first + 1), {first + 1, last}};
    // One row: the one written last has it.
    if (!notice_ || wordsCameLast_) return {first, 0, {0, -1}};
    return all;
}

void TerminalDrawing::showWords(std::string line) {
    words_ = std::move(line);
    wordsCameLast_ = true;
    ++wordsWanted_;
}

void TerminalDrawing::clearWords() {
    if (!words_) return;
    words_.reset();
    ++wordsWanted_;
}

void TerminalDrawing::writeWords(const ScreenPixels& pixels, std::string& out) {
    const int row = textRows_.wordsRow;
    // Nothing is written while neither the words nor their row changed. writeStatusRow sets
    // wordsShownRow_ to 0 when a notice overwrites them, which makes the rows differ and brings
    // them back if they still have one.
    if (wordsShown_ == wordsWanted_ && row == wordsShownRow_) return;
    wordsShown_ = wordsWanted_;
    // The row it leaves, unless the notice has taken it.
    const bool noticeThere = noticePlace_ == NoticePlace::statusRow && wordsShownRow_ >= noticeRows_.first &&
                             wordsShownRow_ <= noticeRows_.second;
    if (wordsShownRow_ != 0 && !noticeThere) clearTextRow(pixels, wordsShownRow_, out);
    wordsShownRow_ = row;
    // textRowsFor gives a row other than 0 only while words_ holds a line, so the dereference
    // below has a value.
    if (row == 0) return;
    startTextRow(row, out);
    const auto width = static_cast<std::size_t>(std::max(columns_, 1));
    std::string line;
    std::size_t characters = 0;
    for (const char32_t character : decodeUtf8(*words_)) {
        if (characters == width) break;
        appendUtf8(line, character);
        ++characters;
    }
    // From the drawing's first column, as far left as the line needs.
    const int column =
        std::max(1, std::min(layout_.originColumn, columns_ - static_cast<int>(characters) + 1));
    moveTo(row, column, out);
    out.append(line);
    // 0 stands for an unknown column: the next moveTo then gives the full position instead of a
    // step to the right.
    cursorColumn_ = 0;
}

void TerminalDrawing::showPanel(std::vector<CellLook> cells, int width, int keepInSight) {
    panel_ = std::move(cells);
    // At least 1, because the panel's height and its cells' places are found by dividing by the
    // width.
    panelWidth_ = std::max(width, 1);
    panelKeepInSight_ = keepInSight;
    ++panelWanted_;
}

void TerminalDrawing::closePanel() {
    if (panel_.empty()) return;
    panel_.clear();
    ++panelWanted_;
}

std::optional<TerminalDrawing::PanelPlace> TerminalDrawing::panelPlaceFor() const {
    if (panel_.empty() || !layout_.fits) return std::nullopt;
    // Rounded up, so a last row that is only partly filled counts: 33 cells at width 16 make (33 +
    // 15) / 16 = 3 rows.
    const int height = (static_cast<int>(panel_.size()) + panelWidth_ - 1) / panelWidth_;
    // A panel that does not fit whole is not shown at all. It stays stored, and later frames try
    // again, so a larger terminal brings it up.
    if (panelWidth_ > kTextColumns || layout_.originRow + height - 1 > std::min(rows_, layout_.lastRow))
        return std::nullopt;
    const int drawingEnd = layout_.originColumn + kTextColumns - 1;
    // Right of the drawing, a column between, where the margin holds it.
    if (columns_ - drawingEnd >= panelWidth_ + 1)
        return PanelPlace{drawingEnd + 2, layout_.originRow, panelWidth_, height, false};
    // Over the drawing the panel takes the side away from the column to keep in sight: a column in
    // the left half sends it to the right edge, any other to the left.
    const bool keptOnTheLeft = panelKeepInSight_ <= kTextColumns / 2;
    return PanelPlace{layout_.originColumn + (keptOnTheLeft ? kTextColumns - panelWidth_ : 0),
                      layout_.originRow, panelWidth_, height, true};
}

bool TerminalDrawing::underPanel(int index) const {
    // Only a panel over the drawing hides screen cells; one in the margin covers none. The index
    // counts cells from 0, row by row.
    return panelPlace_ && panelPlace_->overDrawing &&
           panelPlace_->contains(layout_.originColumn + index % kTextColumns,
                                 layout_.originRow + index / kTextColumns);
}

std::optional<std::pair<int, int>> TerminalDrawing::panelCellAt(int column, int row) const {
    if (shown_ != Shown::drawing || !panelPlace_ || !panelPlace_->contains(column, row)) return std::nullopt;
    const int atColumn = column - panelPlace_->column;
    const int atRow = row - panelPlace_->row;
    const int index = atRow * panelPlace_->width + atColumn;
    // The last row may be partly filled: with 33 cells at width 16, only the first place of the
    // third row is a cell, and the others give nothing.
    if (static_cast<std::size_t>(index) >= panelCellsShown_.size()) return std::nullopt;
    return std::pair(atColumn, atRow);
}

void TerminalDrawing::uncoverPanel(const ScreenPixels& pixels, std::string& out) {
    const PanelPlace place = *panelPlace_;
    panelPlace_.reset();
    for (int row = place.row; row < place.row + place.height; ++row) {
        if (place.overDrawing) {
            // layout_ is still the one the panel was placed by, since frame() drops panelPlace_
            // whenever it redraws everything.
            const int screenRow = row - layout_.originRow + 1;
            for (int column = place.column; column < place.column + place.width; ++column) {
                const int screenColumn = column - layout_.originColumn + 1;
                // writeCell also brings shownCells_ up to date, which frame() left alone while the
                // panel covered these cells.
                writeCell((screenRow - 1) * kTextColumns + screenColumn - 1,
                          readCell(pixels, screenColumn, screenRow), out);
            }
            continue;
        }
        moveTo(row, place.column, out);
        // The margin holds nothing of the drawing, so it gets spaces in the terminal's own
        // colours. That reset makes the tracked colours unknown.
        out.append("\x1b[0m").append(static_cast<std::size_t>(place.width), ' ');
        foreground_ = background_ = -1;
        cursorColumn_ = place.column + place.width <= columns_ ? place.column + place.width : 0;
    }
}

void TerminalDrawing::writePanel(const ScreenPixels& pixels, std::string& out) {
    const auto place = panelPlaceFor();
    if (place == panelPlace_ && panelShown_ == panelWanted_) return;
    panelShown_ = panelWanted_;
    // The place includes width and height, so a panel of another size counts as moved: the old one
    // is uncovered and the new one written whole. In the same place only the cells that differ are
    // written.
    const bool moved = place != panelPlace_;
    if (moved && panelPlace_) uncoverPanel(pixels, out);
    if (!place) {
        panelCellsShown_.clear();
        return;
    }
    for (std::size_t at = 0; at < panel_.size(); ++at) {
        if (!moved && at < panelCellsShown_.size() && panel_[at] == panelCellsShown_[at]) continue;
        const int offset = static_cast<int>(at);
        writeLook(place->row + offset / place->width, place->column + offset % place->width, panel_[at], out);
    }
    panelCellsShown_ = panel_;
    panelPlace_ = place;
}

void TerminalDrawing::writeNotice(const ScreenPixels& pixels, std::string& out) {
    const NoticePlace wanted = !notice_                   ? NoticePlace::none
                               : textRows_.statusRow != 0 ? NoticePlace::statusRow
                                                          : NoticePlace::title;
    // Written again for a new or cleared notice, for another kind of place, or when the rows it
    // may use have changed, for instance because words took the first one.
    if (noticeWanted_ != noticeShown_ || wanted != noticePlace_ ||
        (wanted == NoticePlace::statusRow && textRows_ != noticeTextRows_)) {
        writeStatusRow(pixels, wanted, out);
        noticePlace_ = wanted;
        noticeShown_ = noticeWanted_;
        noticeTextRows_ = textRows_;
    }
    // With no row for them the title shows the words, where they came last.
    wordsInTitle_ =
        shown_ == Shown::drawing && words_ && layout_.statusRow == 0 && (wordsCameLast_ || !notice_);
    std::string title = titleText();
    // titleShown_ lets the first title out even if it is empty; after that only a different text
    // is sent.
    if (!titleShown_ || title != titleWritten_) {
        out.append(terminalTitle(title, shownCharacters()));
        titleWritten_ = std::move(title);
        titleShown_ = true;
    }
}

std::string TerminalDrawing::titleText() const {
    if (wordsInTitle_) return *words_;
    // writeNotice settles noticePlace_ before it asks for the text, and the place is the title
    // only while there is a notice, so the dereference has a value.
    return noticePlace_ == NoticePlace::title ? notice_->text() : "";
}

std::vector<std::string> TerminalDrawing::noticeLines() const {
    const auto width = static_cast<std::size_t>(std::max(columns_, 1));
    // A notice that could act on the terminal (text from outside that came
    // through unescaped; beyond ASCII where the terminal is not UTF-8) is
    // shown escaped.
    const auto shown = [this](const std::string& text) {
        return printsAsItReads(text, shownCharacters()) ? text : shownName(text, shownCharacters());
    };
    // The whole text where the rows below the drawing hold it, else the
    // line it gives for one row.
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word. Runs of spaces leave no empty words, so the text is set
    // with single spaces.
    for (const char character : shown(notice_->text()) + ' ') {
        if (character != ' ') {
            word += character;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    std::vector<std::string> whole = wrapWords(words, width);
    const int freeRows = textRows_.freeRows.second - textRows_.freeRows.first + 1;
    if (static_cast<int>(whole.size()) <= freeRows) return whole;
    std::string line = notice_->fitted(width);
    // Escaping can lengthen a line that was already fitted, hence the cut after it.
    if (!printsAsItReads(line, shownCharacters())) line = shownName(line, shownCharacters()).substr(0, width);
    return {line};
}

void TerminalDrawing::startTextRow(int row, std::string& out) {
    moveTo(row, 1, out);
    // The colours are reset before the row is erased, because many terminals erase with the
    // background that is set.
    out.append("\x1b[0m\x1b[2K");
    forgetCursorAndColours();
}

void TerminalDrawing::clearTextRow(const ScreenPixels& pixels, int row, std::string& out) {
    startTextRow(row, out);
    const int screenRow = row - layout_.originRow + 1;
    // A row below the drawing stays empty. One inside it, which a notice or the words had
    // borrowed, gets its screen cells back from the picture.
    if (screenRow < 1 || screenRow > layout_.lastRow) return;
    for (int column = 1; column <= kTextColumns; ++column)
        writeCell((screenRow - 1) * kTextColumns + column - 1, readCell(pixels, column, screenRow), out);
}

void TerminalDrawing::writeStatusRow(const ScreenPixels& pixels, NoticePlace wanted, std::string& out) {
    if (noticePlace_ == NoticePlace::statusRow) {
        // Its rows in the terminal's own colours again, but for the words'.
        for (int row = noticeRows_.first; row <= noticeRows_.second; ++row) {
            if (row != wordsShownRow_) clearTextRow(pixels, row, out);
        }
    }
    if (wanted != NoticePlace::statusRow) return;
    const std::vector<std::string> lines = noticeLines();
    // From the status row down, or up from it where it is the last.
    const int first =
        std::min(textRows_.statusRow, textRows_.freeRows.second - static_cast<int>(lines.size()) + 1);
    noticeRows_ = {first, first + static_cast<int>(lines.size()) - 1};
    const auto width = static_cast<std::size_t>(std::max(columns_, 1));
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const int row = first + static_cast<int>(at);
        // The words lose a row the notice takes.
        if (row == wordsShownRow_) wordsShownRow_ = 0;
        startTextRow(row, out);
        // Centred under the drawing; the terminal counts characters, not bytes.
        const std::size_t characters = characterCount(lines[at]);
        // A line of 21 characters in 80 columns starts at 1 + 59 / 2 = 30. The inner min keeps the
        // unsigned difference from wrapping if a line is wider than the terminal.
        moveTo(row, 1 + static_cast<int>(width - std::min(width, characters)) / 2, out);
        out.append(lines[at]);
        cursorColumn_ = 0;
    }
}

void TerminalDrawing::forgetCursorAndColours() {
    // Position 0 and colour -1 match nothing real, so the next moveTo gives a full position and
    // setColours sends each colour it needs again.
    cursorRow_ = cursorColumn_ = 0;
    foreground_ = background_ = -1;
}

// Compares the cell's square of pixels, row by row, with the copy that keepCellPixels made, and
// stops at the first row that differs.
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
    writeLook(layout_.originRow + index / kTextColumns, layout_.originColumn + index % kTextColumns, look,
              out);
    // Recorded here and not in writeLook, which the panel uses directly: shownCells_ holds the
    // screen's own cells, not the panel's.
    shownCells_[static_cast<std::size_t>(index)] = look;
}

void TerminalDrawing::writeLook(int row, int column, const CellLook& look, std::string& out) {
    moveTo(row, column, out);
    setColours(look, out);
    if (isBlankGlyph(look.glyph)) {
        out += ' ';
    } else if (look_.characters == GlyphCharacters::ascii) {
        out += asciiStandInOfGlyph(look.glyph);
    } else {
        appendUtf8(out, unicodeOfGlyph(look.glyph));
    }
    // Past the last column the cursor's place depends on the terminal.
    cursorColumn_ = column + 1 <= columns_ ? column + 1 : 0;
}

void TerminalDrawing::moveTo(int row, int column, std::string& out) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    // A step right within the row is shorter than a full position: from column 10 to 13 it is ESC
    // [ 3 C, and to column 11 just ESC [ C, as a missing count means 1. Likewise a missing column
    // in the full form below means column 1.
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
    // Only a colour that was sent is recorded. After a blank the foreground remains that of the
    // last visible glyph, so the next glyph in that colour needs no code for it.
    if (setForeground) foreground_ = look.foreground;
    if (setBackground) background_ = look.background;
}

}  // namespace glow
