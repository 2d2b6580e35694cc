#pragma once

// The screen's 40 x 25 text cells as terminal cells, centred in the terminal:
// works out the bytes that bring the terminal from what it shows to what the
// screen shows, writing only the cells that changed. Pure: the caller writes
// the bytes.
//
// A terminal lower than 25 rows shows the top rows: the 23 that the
// program's screens and the board use, and the rows below as far as there is
// room. Rows 24 and 25 count as soon as they have held pixels once, for the
// rest of the run, so that the layout changes only with the terminal's size
// or with what is drawn, never with a blinking cursor. A terminal too small
// for the rows that count, or narrower than 40 columns, shows a request for
// more room instead; meanwhile showsScreen() is false.
//
// A notice for the user (a picture saved, say) goes outside the drawing: on
// the rows below it, or the terminal's last rows while the screen rows
// shown there are blank; whole, wrapped, where they hold it, else the line
// it gives for one row. Where there is no such row it goes into the
// terminal's title, after the program's name. It never covers a drawn cell.
// The title is written with the first frame and after repaintAll.
//
// A line of words (the board in words) takes the first of the rows below the
// drawing, the notice the rows after it. With one such row, the one written
// last has it, and a notice that lost it goes into the title; with none, the
// title shows the one written last. The line is written as one run of plain
// text from its first column, so that a screen reader reads it whole.
//
// A panel (the pickers) shows beside the drawing, right of it, where the
// terminal's columns there hold it, else over the drawing, on the half away
// from a column to keep in sight; closed, what was under it comes back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/boards/board.h"
#include "platform/boards/viewed_board.h"
#include "platform/hosts/terminal/cell_reader.h"
#include "platform/hosts/terminal/colour_choice.h"
#include "platform/hosts/terminal/xterm_colours.h"
#include "platform/screen/reference_data.h"
#include "platform/screen/screen.h"
#include "platform/text/notice.h"
#include "platform/text/shown_text.h"

namespace glow {

// The colours the terminal shows: its 8 or 16 basic ones, the xterm 256 or
// 24-bit colour.
enum class ColourDepth { ansi8, ansi16, xterm256, trueColour };

// How glyphs become characters: as their code page 437 characters in UTF-8,
// or as ASCII stand-ins where the terminal cannot show those in one column.
enum class GlyphCharacters { unicode, ascii };

// How the terminal shows the drawing.
struct TerminalLook {
    ColourDepth depth = ColourDepth::trueColour;
    GlyphCharacters characters = GlyphCharacters::unicode;
    // What the terminal shows for its basic colours, for 16 and 8 colours.
    BasicColours basicColours = kXtermBasicColours;
    bool operator==(const TerminalLook&) const = default;
};

// One of the screen's 40 x 25 text cells, from 1.
struct ScreenCell {
    int column = 1;
    int row = 1;
    bool operator==(const ScreenCell&) const = default;
};

// The bytes that make the terminal's title the program's name, followed by
// `notice` where there is one; all of it escaped where it could act on the
// terminal (platform/text/shown_text.h).
std::string terminalTitle(std::string_view notice = {}, ShownCharacters characters = ShownCharacters::utf8);

// The lines that ask for a terminal of 40 columns and `neededRows` rows in
// one of `columns` x `rows`: the longest form of the request that fits, in
// whole words, down to the size alone.
std::vector<std::string> requestLines(int columns, int rows, int neededRows);

// `words` in lines of at most `width` characters (code points), a space
// between words; a word longer than a line is cut where the line is full.
std::vector<std::string> wrapWords(const std::vector<std::string>& words, std::size_t width);

class TerminalDrawing {
public:
    static constexpr int kCells = kTextColumns * kTextRows;

    TerminalDrawing(const std::array<Rgb6, 256>& palette, ColourDepth depth,
                    GlyphCharacters characters = GlyphCharacters::unicode);
    TerminalDrawing(const std::array<Rgb6, 256>& palette, const TerminalLook& look);

    // The terminal's size in cells. A change repaints everything.
    void setTerminalSize(int columns, int rows);

    const TerminalLook& look() const { return look_; }
    // Shows the drawing in other colours or characters from the next frame
    // on, which repaints everything.
    void setLook(const TerminalLook& look);

    // The screen's cell that the terminal's cell (from 1) shows, if it shows
    // one of the drawing.
    std::optional<ScreenCell> screenCellAt(int column, int row) const;
    // The board's cell there: none on rows 24 and 25, in the margins and
    // under the panel.
    std::optional<BoardPosition> boardCellAt(int column, int row) const;

    // Forget what the terminal shows: the next frame clears it, draws every
    // cell and writes the title again.
    void repaintAll() {
        shown_ = Shown::nothing;
        titleShown_ = false;
    }

    // Shows a notice from the next frame on, in place of any other, fitted
    // to the room where it goes.
    void showNotice(Notice notice);
    void clearNotice();
    // Whether the terminal is large enough for the screen: otherwise frames
    // show the request for more room.
    bool showsScreen() const { return columns_ >= kTextColumns && rows_ >= neededRows_; }

    // Whether the next frame must write a new or cleared notice.
    bool noticePending() const { return noticeWanted_ != noticeShown_; }

    // Shows `line` on its row from the next frame on, in place of the last.
    void showWords(std::string line);
    void clearWords();

    // Shows `cells`, `width` to a row from the top, as the panel from the
    // next frame on; over the drawing, it keeps the screen's column
    // `keepInSight` (1..40) uncovered.
    void showPanel(std::vector<CellLook> cells, int width, int keepInSight);
    void closePanel();
    // The panel's cell (column and row from 0) that the terminal's cell
    // shows, if it shows one.
    std::optional<std::pair<int, int>> panelCellAt(int column, int row) const;
    // Whether the next frame must write the words or the panel.
    bool wordsOrPanelPending() const { return wordsWanted_ != wordsShown_ || panelWanted_ != panelShown_; }

    // The bytes that make the terminal show `pixels`: the cells whose pixels
    // changed since the last frame, or everything after repaintAll or when
    // the drawing has to move. Empty when nothing needs writing. A terminal
    // too small for the drawn rows gets the request for more room instead.
    std::string frame(const ScreenPixels& pixels);

private:
    ShownCharacters shownCharacters() const {
        return look_.characters == GlyphCharacters::ascii ? ShownCharacters::ascii : ShownCharacters::utf8;
    }
    // Where the drawing goes for the terminal's size and the rows that count.
    struct Layout {
        bool fits = false;
        int lastRow = kTextRows;  // the screen rows 1..lastRow shown
        int originRow = 1;        // terminal row and column of the screen's top-left cell
        int originColumn = 1;
        int neededRows = 0;
        int statusRow = 0;  // terminal row for a notice's one line; 0 for the title
        // The terminal rows below the drawn rows, first and last, where a
        // notice may take more lines; none where first is 0.
        std::pair<int, int> freeRows{0, -1};
        bool operator==(const Layout&) const = default;
    };
    enum class Shown { nothing, drawing, request };
    enum class NoticePlace { none, statusRow, title };
    // Where the panel goes: its top-left terminal cell and its size.
    struct PanelPlace {
        int column = 0;
        int row = 0;
        int width = 0;
        int height = 0;
        bool overDrawing = false;
        bool contains(int atColumn, int atRow) const {
            return atColumn >= column && atColumn < column + width && atRow >= row && atRow < row + height;
        }
        bool operator==(const PanelPlace&) const = default;
    };
    // The rows below the drawing as the words and the notice share them.
    struct TextRows {
        int wordsRow = 0;  // 0: none
        int statusRow = 0;
        std::pair<int, int> freeRows{0, -1};
        bool operator==(const TextRows&) const = default;
    };

    void chooseBasicColours();
    // Counts the rows below those counted so far that hold pixels.
    void noteDrawnRows(const ScreenPixels& pixels);
    Layout layoutFor() const;
    std::string request();
    bool cellPixelsChanged(const ScreenPixels& pixels, int column, int row) const;
    void keepCellPixels(const ScreenPixels& pixels, int column, int row);
    void forgetCursorAndColours();
    void moveTo(int row, int column, std::string& out);
    void setColours(const CellLook& look, std::string& out);
    void writeCell(int index, const CellLook& look, std::string& out);
    // `look` at the terminal's cell, which is none of the drawing's.
    void writeLook(int row, int column, const CellLook& look, std::string& out);
    TextRows textRowsFor() const;
    std::optional<PanelPlace> panelPlaceFor() const;
    bool underPanel(int index) const;
    // The drawing's cells, or blanks, where the panel was.
    void uncoverPanel(const ScreenPixels& pixels, std::string& out);
    void writePanel(const ScreenPixels& pixels, std::string& out);
    void writeWords(const ScreenPixels& pixels, std::string& out);
    // What the title shows after the program's name.
    std::string titleText() const;
    // A terminal row in the terminal's own colours, for a line of text.
    void startTextRow(int row, std::string& out);
    // The same for a row a line leaves; where it lies over the drawing's
    // blank rows, those cells drawn again.
    void clearTextRow(const ScreenPixels& pixels, int row, std::string& out);
    // The notice where it goes, and the title when it changed or is not known.
    void writeNotice(const ScreenPixels& pixels, std::string& out);
    // The notice's rows cleared where it leaves them, or written where it goes.
    void writeStatusRow(const ScreenPixels& pixels, NoticePlace wanted, std::string& out);
    std::vector<std::string> noticeLines() const;

    // The SGR parameters that set a colour ("38;2;R;G;B", "48;5;N", "31"...),
    // worked out the first time it is shown.
    const std::string& colourCode(ColourNumber colour, bool foreground);

    const std::array<Rgb6, 256> palette_;
    TerminalLook look_;
    // With 16 or 8 colours: the basic colour that shows each of the palette's.
    std::array<std::uint8_t, 256> basicColourOf_{};
    std::array<std::string, 256> foregroundCodes_;
    std::array<std::string, 256> backgroundCodes_;
    std::array<CellLook, kCells> shownCells_{};
    ScreenPixels shownPixels_{};
    Shown shown_ = Shown::nothing;
    Layout layout_;
    std::optional<Notice> notice_;
    // Counts of notices asked for and written; a clear counts too.
    std::uint64_t noticeWanted_ = 0;
    std::uint64_t noticeShown_ = 0;
    NoticePlace noticePlace_ = NoticePlace::none;
    std::pair<int, int> noticeRows_{0, -1};  // the terminal rows it takes, first and last
    // Whether the terminal's title is the one last written, with the notice
    // if it is there.
    bool titleShown_ = false;
    std::string titleWritten_;
    // The line of words, counted as the notice is, and the row it is on.
    std::optional<std::string> words_;
    std::uint64_t wordsWanted_ = 0;
    std::uint64_t wordsShown_ = 0;
    int wordsShownRow_ = 0;
    bool wordsInTitle_ = false;
    // Which of the words and the notice came last, for a row they share.
    bool wordsCameLast_ = false;
    TextRows textRows_;
    TextRows noticeTextRows_;  // as they were when the notice was written
    // The panel asked for, and as written.
    std::vector<CellLook> panel_;
    int panelWidth_ = 0;
    int panelKeepInSight_ = 1;
    std::uint64_t panelWanted_ = 0;
    std::uint64_t panelShown_ = 0;
    std::optional<PanelPlace> panelPlace_;
    std::vector<CellLook> panelCellsShown_;
    int columns_ = 80;
    int rows_ = 24;
    // The rows that must fit: the board's, and below them any that held pixels.
    int neededRows_ = kBoardRows;
    // The terminal's cursor and colours as the bytes so far left them; 0 and
    // -1 for not known.
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    int foreground_ = -1;
    int background_ = -1;
};

}  // namespace glow
