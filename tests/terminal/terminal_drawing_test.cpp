// The drawing's bytes played on a small model of a terminal, which must then
// show every cell of the screen in its exact colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/hosts/terminal/colour_choice.h"
#include "platform/hosts/terminal/picker_cells.h"
#include "platform/hosts/terminal/terminal_drawing.h"
#include "platform/text/codepage437.h"
#include "platform/text/utf8.h"

namespace glow {
namespace {

// Two colours are equal when all three channels match, so the default (-1, -1, -1) differs from
// every real colour, black (0, 0, 0) included. The margin checks depend on that difference.
struct Colour {
    int r = -1, g = -1, b = -1;  // -1: the terminal's default
    bool operator==(const Colour&) const = default;
};

std::string show(const Colour& colour) {
    return "(" + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," + std::to_string(colour.b) +
           ")";
}

// Takes the numbers 16 to 255: the 6 x 6 x 6 cube up to 231, then 24 greys from 8 (232) to 238
// (255). The basic colours 0 to 15 go through basicRgb; here they would give a negative index into
// the levels.
Colour xtermRgb(int number) {
    if (number >= 232) return {8 + 10 * (number - 232), 8 + 10 * (number - 232), 8 + 10 * (number - 232)};
    const int levels[6] = {0, 95, 135, 175, 215, 255};
    // The cube number is 36 * red + 6 * green + blue. For 196 it is 180: 180 / 36 = 5, 30 % 6 = 0
    // and 180 % 6 = 0, which gives (255, 0, 0).
    const int cube = number - 16;
    return {levels[cube / 36], levels[cube / 6 % 6], levels[cube % 6]};
}

Colour trueColourOf(ColourNumber number) {
    // Reads the default palette, not the palette handed to the drawing, so the expected colours
    // hold for screens that leave their palette as it starts.
    const Rgb6 level = kDefaultPalette[number];
    return {widenLevel(level.r), widenLevel(level.g), widenLevel(level.b)};
}

// A terminal's basic colour n as xterm shows it, as the drawing takes it
// to be shown.
Colour basicRgb(int number) {
    // Numbers 0 to 7 are the normal colours and 8 to 15 the bright ones, the numbering that
    // colours() produces from its parameters.
    const Rgb8 shown = kXtermBasicColours[static_cast<std::size_t>(number)];
    return {shown.r, shown.g, shown.b};
}

// Just enough of a terminal: cursor positioning, colours, clearing, and
// UTF-8 text that does not wrap. Counts the characters written.
class ModelTerminal {
public:
    struct Cell {
        char32_t character = U' ';
        Colour foreground, background;
    };

    // Starts with blank cells in default colours, so a cell the drawing never writes stays
    // distinguishable from one it painted black.
    ModelTerminal(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

    // Splits the bytes into title sequences, control sequences and UTF-8 text, and applies each in
    // order. Cells, cursor and colours carry over from one call to the next, so a frame that holds
    // only changes has to be played on the terminal that got the frames before it. It returns void
    // because the ASSERT macros leave a function with a bare return.
    void play(const std::string& bytes) {
        // Reset at the start, so the count afterwards is that of the last frame alone. The title
        // and the cells are kept.
        charactersWritten = 0;
        std::size_t at = 0;
        while (at < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            ASSERT_FALSE(byte == 0x1b && utf8.inCharacter()) << "a character cut short at byte " << at;
            if (byte == 0x1b && at + 1 < bytes.size() && bytes[at + 1] == ']') {
                // OSC 2: the title, up to ST.
                const std::size_t end = bytes.find("\x1b\\", at);
                ASSERT_NE(end, std::string::npos);
                const std::string osc = bytes.substr(at + 2, end - at - 2);
                ASSERT_EQ(osc.substr(0, 2), "2;");
                title = osc.substr(2);
                // The terminator is two bytes long, ESC and a backslash.
                at = end + 2;
                continue;
            }
            if (byte == 0x1b) {
                ASSERT_LT(at + 1, bytes.size());
                ASSERT_EQ(bytes[at + 1], '[') << "only CSI and OSC sequences are expected";
                std::size_t end = at + 2;
                // A control sequence ends at its first byte from 0x40 to 0x7e; digits, semicolons
                // and the question mark all lie below that. ESC [28;21H splits into the parameters
                // "28;21" and the final H.
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e))
                    ++end;
                ASSERT_LT(end, bytes.size());
                control(bytes.substr(at + 2, end - at - 2), bytes[end]);
                at = end + 1;
                continue;
            }
            // Line feeds and carriage returns fail here too, so the drawing has to reach each row
            // by positioning the cursor. The byte is unsigned, which lets UTF-8 bytes from 0x80 up
            // pass.
            ASSERT_GE(byte, 0x20) << "no control characters are expected";
            // The decoder takes one byte at a time and answers `more` until a character is
            // complete, so a character of several bytes fills one cell and counts once.
            const Utf8Decoder::Step step = utf8.take(byte);
            ASSERT_TRUE(step == Utf8Decoder::Step::more || step == Utf8Decoder::Step::character)
                << "malformed UTF-8 at byte " << at;
            ++at;
            if (step == Utf8Decoder::Step::character) write(utf8.character());
        }
        ASSERT_FALSE(utf8.inCharacter()) << "the bytes end inside a character";
    }

    // Row first, then column, both from 1 as in the cursor sequences. The drawing's own lookups,
    // such as screenCellAt, take the column first.
    const Cell& cell(int row, int column) const { return cells_[cellIndex(row, column)]; }
    // One char for each column, with '?' for a character outside ASCII and blanks kept at both
    // ends. Column n is therefore at index n - 1, and the length is always the terminal's width.
    std::string line(int row) const {
        std::string text;
        for (int column = 1; column <= columns_; ++column) {
            const char32_t c = cell(row, column).character;
            text += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return text;
    }

    // Counts characters put into cells, blanks among them, but not the cells that a clearing
    // sequence empties.
    int charactersWritten = 0;
    // Public and writable, so that a test can overwrite it as a shell would.
    std::string title;

private:
    // The added semicolon closes the last number, and an empty field reads as 0: "" gives {0},
    // "31;40" gives {31, 40}. There is always a first value, so control() can read p[0] without
    // looking at the size.
    std::vector<int> numbers(const std::string& parameters) {
        std::vector<int> values;
        std::string current;
        for (char c : parameters + ";") {
            if (c == ';') {
                values.push_back(current.empty() ? 0 : std::stoi(current));
                current.clear();
            } else if (c >= '0' && c <= '9') {
                current += c;
            }
        }
        return values;
    }

    // Strict on purpose of the tests: a final byte other than these fails the test, so a sequence
    // newly used by the drawing must be modelled here first.
    void control(const std::string& parameters, char final) {
        if (!parameters.empty() && parameters[0] == '?') return;  // modes such as synchronized updates
        const std::vector<int> p = numbers(parameters);
        switch (final) {
            case 'H':
                // A missing or zero position means 1, so a bare ESC [H goes to row 1, column 1.
                row_ = std::max(p[0], 1);
                column_ = p.size() > 1 ? std::max(p[1], 1) : 1;
                break;
            // Moves at least one column and does not stop at the edge; a position past it shows up
            // as a failure once write() is called there.
            case 'C': column_ += std::max(p[0], 1); break;
            case 'J':
                // Clearing the whole terminal is the one form modelled; clearing to the end or
                // from the start fails.
                ASSERT_EQ(p[0], 2);
                // Cleared cells take the background in force at that moment, so a clear sent
                // before the colours are reset would tint the margins. The cursor stays where it
                // is.
                for (Cell& c : cells_)
                    c = Cell{U' ', {}, background_};
                break;
            case 'K':
                ASSERT_EQ(p[0], 2);
                // Clears the full width of the cursor's row, whatever the cursor's column, again
                // with the current background.
                for (int column = 1; column <= columns_; ++column)
                    cells_[cellIndex(row_, column)] = Cell{U' ', {}, background_};
                break;
            case 'm': colours(p); break;
            default: FAIL() << "unexpected sequence ending in " << final;
        }
    }

    // Works through the parameters from left to right, since one sequence can carry several
    // settings: "31;40" sets the foreground and then the background. Settings not named keep their
    // value.
    void colours(const std::vector<int>& p) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (p[i] == 0) {
                foreground_ = background_ = {};
            } else if (p[i] >= 30 && p[i] <= 37) {
                foreground_ = basicRgb(p[i] - 30);
            } else if (p[i] >= 90 && p[i] <= 97) {
                // The bright range 90 to 97 maps to 8 to 15: parameter 93 gives 93 - 90 + 8 = 11.
                foreground_ = basicRgb(p[i] - 90 + 8);
            } else if (p[i] >= 40 && p[i] <= 47) {
                background_ = basicRgb(p[i] - 40);
            } else if (p[i] >= 100 && p[i] <= 107) {
                background_ = basicRgb(p[i] - 100 + 8);
            } else if ((p[i] == 38 || p[i] == 48) && i + 1 < p.size()) {
                // 38 and 48 share one layout and differ only in the colour they set.
                Colour& target = p[i] == 38 ? foreground_ : background_;
                if (p[i + 1] == 2) {
                    target = {p[i + 2], p[i + 3], p[i + 4]};
                    // Skips the 2 and the three channels; the loop's own step then passes the 38
                    // or 48. In "38;2;1;2;3;40" the next parameter looked at is the 40.
                    i += 4;
                } else {
                    target = xtermRgb(p[i + 2]);
                    // Skips the selector and the colour number, which makes this form three
                    // parameters long.
                    i += 2;
                }
            } else {
                FAIL() << "unexpected colour parameter " << p[i];
            }
        }
    }

    void write(char32_t character) {
        // A character outside the terminal is a failure rather than being clipped, so a wrong
        // offset in the drawing is caught even where the cells inside look right.
        ASSERT_TRUE(row_ >= 1 && row_ <= rows_ && column_ >= 1 && column_ <= columns_)
            << "written outside the terminal at " << row_ << ", " << column_;
        cells_[cellIndex(row_, column_)] = {character, foreground_, background_};
        ++charactersWritten;
        // In the last column the cursor stays put, so a further character would overwrite that
        // cell. A drawing that counted on wrapping to the next row would lose cells and fail the
        // comparison.
        if (column_ < columns_) ++column_;
    }

    // Turns a row and column from 1 into a row by row index from 0: in 40 columns, row 2, column 3
    // is 1 * 40 + 2 = 42.
    std::size_t cellIndex(int row, int column) const {
        return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(column - 1);
    }

    int columns_, rows_;
    std::vector<Cell> cells_;
    // Cursor and colours outlive a call of play(), as in a real terminal, so a frame may build on
    // what the last one left behind.
    int row_ = 1, column_ = 1;
    Colour foreground_, background_;
    Utf8Decoder utf8;
};

// What a terminal of that depth shows for a colour of the screen.
Colour shownColourOf(ColourNumber number, ColourDepth depth) {
    // The expected colour comes from the same nearest-colour functions that the tests take as
    // given. A comparison here shows that the drawing sends the chosen colour, not that the choice
    // is a good one.
    const Rgb8 exact = widenColour(kDefaultPalette[number]);
    switch (depth) {
        case ColourDepth::trueColour: return trueColourOf(number);
        case ColourDepth::xterm256: return xtermRgb(nearestXtermColour(exact));
        case ColourDepth::ansi16: return basicRgb(nearestBasicColour(exact, kXtermBasicColours, 16));
        // The last argument is how many basic colours may be chosen, here the eight normal ones
        // without the bright.
        case ColourDepth::ansi8: return basicRgb(nearestBasicColour(exact, kXtermBasicColours, 8));
    }
    // Reached only by a depth the switch has no case for; the default colour then matches no
    // painted cell.
    return {};
}

// The depths that the colour-dependent tests run through; shownColourOf needs a case for each one.
constexpr ColourDepth kDepths[] = {ColourDepth::trueColour, ColourDepth::xterm256, ColourDepth::ansi16,
                                   ColourDepth::ansi8};

// Every cell of the screen as the terminal shows it at the drawing's place.
// The screen's rows `firstRow`..`lastRow` as the terminal shows them, with
// screen row 1 at terminal row `top` (0 or less when the top rows are left
// out).
struct Shown {
    int firstRow = 1;
    int lastRow = kTextRows;
    GlyphCharacters characters = GlyphCharacters::unicode;
};

// A terminal of COLUMNS x ROWS with the first frame of `screen` that
// `drawing`, told that size, writes.
ModelTerminal firstFrame(TerminalDrawing& drawing, const Screen& screen, int columns, int rows) {
    // The size has to be known before the frame is made, as it decides the layout. Tests call this
    // again on the same drawing with another size and a new terminal, which works because a
    // changed size makes the drawing write everything anew.
    drawing.setTerminalSize(columns, rows);
    ModelTerminal terminal(columns, rows);
    terminal.play(drawing.frame(screen.pixels()));
    return terminal;
}

::testing::AssertionResult terminalShows(const ModelTerminal& terminal, const Screen& screen, int top,
                                         int left, ColourDepth depth, const Shown& shown = {}) {
    // Worked out once for all 256 colours, as the comparison below needs two of them for each of
    // up to 1000 cells.
    std::array<Colour, 256> colours;
    for (int number = 0; number < 256; ++number) {
        const auto colour = static_cast<ColourNumber>(number);
        colours[colour] = shownColourOf(colour, depth);
    }
    const auto colourOf = [&colours](ColourNumber number) { return colours[number]; };
    for (int row = shown.firstRow; row <= shown.lastRow; ++row) {
        for (int column = 1; column <= kTextColumns; ++column) {
            const CellLook look = readCell(screen.pixels(), column, row);
            // With `top` 3 and `left` 21, the screen's column 1, row 1 is looked up at terminal
            // row 3, column 21.
            const ModelTerminal::Cell& cell = terminal.cell(top + row - 1, left + column - 1);
            // A blank shows no foreground, so the drawing may leave whatever foreground it likes
            // there. Only the character and the background are compared.
            const bool blank = look.glyph == 32;
            const char32_t character =
                blank ? U' '
                : shown.characters == GlyphCharacters::ascii
                    ? static_cast<char32_t>(static_cast<unsigned char>(asciiStandInOfGlyph(look.glyph)))
                    : unicodeOfGlyph(look.glyph);
            if (cell.character != character || cell.background != colourOf(look.background) ||
                (!blank && cell.foreground != colourOf(look.foreground))) {
                // Stops at the first wrong cell and names it in screen coordinates, column first,
                // not by its place in the terminal.
                return ::testing::AssertionFailure()
                       << "cell " << column << ", " << row << ": the screen has glyph " << int(look.glyph)
                       << " in " << show(colourOf(look.foreground)) << " on "
                       << show(colourOf(look.background)) << ", the terminal U+" << std::hex
                       << int(cell.character) << std::dec << " in " << show(cell.foreground) << " on "
                       << show(cell.background);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The shared picture, whose layout other tests count on: V in column 10 of row 1 in colour 10,
// glyphs outside ASCII in row 2, a letter in the last column of row 23, and rows 24 and 25 blank.
// Changing it means changing the positions used in those tests.
Screen titleLikeScreen() {
    Screen screen;
    screen.enterGraphicsMode();
    screen.clearScreen();
    screen.setTextColour(10);
    screen.printLine("         V E L M A R O N Q U E");
    screen.setTextColour(143);
    screen.printLine("\x01\x02\x7f\xb0\xb1\xdb\xe4\xff done");
    // Row first, then column: the bottom right cell of the board's 23 rows. It would expose a
    // drawing cut one row or one column short.
    screen.setTextPosition(23, 40);
    screen.setTextColour(245);
    screen.printLine("Z");
    return screen;
}

TEST(TerminalDrawing, FirstFrameDrawsEveryCellCentred) {
    for (ColourDepth depth : kDepths) {
        const Screen screen = titleLikeScreen();
        TerminalDrawing drawing(screen.palette(), depth);
        ModelTerminal terminal = firstFrame(drawing, screen, 81, 30);
        // (81 - 40) / 2 + 1 = 21, (30 - 25) / 2 + 1 = 3
        EXPECT_TRUE(terminalShows(terminal, screen, 3, 21, depth));
        // Exactly one character for each cell: blanks are written too, no cell is written twice,
        // and nothing goes into the margins.
        EXPECT_EQ(terminal.charactersWritten, TerminalDrawing::kCells);
        EXPECT_EQ(terminal.line(1), std::string(81, ' '));
        // Column 20 is the last one of the left margin. Comparing with the default colour makes
        // sure that clearing did not spread the screen's black over the terminal.
        EXPECT_EQ(terminal.cell(3, 20).background, Colour{})
            << "outside the drawing: the terminal's own colours";
    }
}

TEST(TerminalDrawing, LaterFramesWriteOnlyChangedCells) {
    Screen screen = titleLikeScreen();
    TerminalDrawing drawing(screen.palette(), ColourDepth::trueColour);
    ModelTerminal terminal = firstFrame(drawing, screen, 40, 25);

    // An empty string, not merely no visible change: an unchanged screen costs no bytes at all.
    EXPECT_EQ(drawing.frame(screen.pixels()), "") << "nothing changed";

    // Printing the same glyph again changes no cell.
    screen.setTextPosition(1, 10);
    // The glyph, the place and the colour are those titleLikeScreen already put there, so the
    // pixels end up the same although they were drawn anew.
    screen.setTextColour(10);
    screen.printLine("V");
    EXPECT_EQ(drawing.frame(screen.pixels()), "");

    PixelBlock block(80);
    screen.setTextPosition(22, 1);
    screen.setTextColour(15);
    screen.printLine("\xdb");
    // Pixel rows 168 to 175 are text row 22, as 21 * 8 = 168, and pixel columns 0 to 7 are text
    // column 1. The block is the solid cell just printed.
    screen.captureBlock(0, 168, 7, 175, block);
    terminal.play(drawing.frame(screen.pixels()));
    // Just the printed cell was sent; the 39 blanks after it on the row were not.
    EXPECT_EQ(terminal.charactersWritten, 1);

    // The pixel column 8 * 39 = 312 is where text column 40 starts. On a blank cell the XOR simply
    // draws the block.
    screen.xorBlock(8 * 39, 0, block);  // the block over column 40, row 1
    terminal.play(drawing.frame(screen.pixels()));
    EXPECT_EQ(terminal.charactersWritten, 1);
    EXPECT_TRUE(terminalShows(terminal, screen, 1, 1, ColourDepth::trueColour));

    // A blinking block alone on a row does not move the drawing: one cell
    // a blink, in a low terminal too.
    Screen board;
    board.enterGraphicsMode();
    TerminalDrawing low(board.palette(), ColourDepth::trueColour);
    // One row fewer than the screen has, so not all rows fit and the drawing has to settle on a
    // layout without being swayed by the block.
    low.setTerminalSize(40, 24);
    ModelTerminal lowTerminal(40, 24);
    lowTerminal.play(low.frame(board.pixels()));
    for (int blink = 0; blink < 4; ++blink) {
        // The same XOR draws the block and then takes it away again, so the four rounds go on,
        // off, on, off, and each changes one cell.
        board.xorBlock(0, 0, block);
        lowTerminal.play(low.frame(board.pixels()));
        EXPECT_EQ(lowTerminal.charactersWritten, 1) << "blink " << blink;
    }
}

// Random drawing, printing and blocks; after each frame the terminal shows
// exactly the screen.
TEST(TerminalDrawing, RandomChangesKeepTheTerminalInStep) {
    for (ColourDepth depth : kDepths) {
        // The fixed seed, set again for each depth, gives the same run of changes every time, so a
        // failing step can be reproduced.
        std::mt19937 random(7);
        Screen screen;
        screen.enterGraphicsMode();
        TerminalDrawing drawing(screen.palette(), depth);
        // Small uneven margins: (44 - 40) / 2 + 1 = 3 for the left column and (26 - 25) / 2 + 1 =
        // 1 for the top row, the place checked below.
        drawing.setTerminalSize(44, 26);
        ModelTerminal terminal(44, 26);
        PixelBlock block(80);
        screen.printLine("\xdb");
        screen.captureBlock(0, 0, 7, 7, block);
        for (int step = 0; step < 150; ++step) {
            const int changes = std::uniform_int_distribution<int>(1, 6)(random);
            for (int i = 0; i < changes; ++i) {
                const int column = std::uniform_int_distribution<int>(1, 40)(random);
                // Rows go down to 25, where printing scrolls the screen, so one step can change
                // many cells at once and not just the few it prints.
                const int row = std::uniform_int_distribution<int>(1, 25)(random);
                if (random() % 3 == 0) {
                    // Over a printed cell the XOR recolours glyph and background together, which
                    // reaches looks that printing alone does not give.
                    screen.xorBlock((column - 1) * 8, (row - 1) * 8, block);
                } else {
                    screen.setTextPosition(row, column);
                    screen.setTextColour(static_cast<int>(random() % 256));
                    // Codes 32 to 255: blanks, ASCII and the upper half of the code page, without
                    // the codes below the space.
                    screen.printLine(std::string(1, static_cast<char>(32 + random() % 224)));
                }
            }
            terminal.play(drawing.frame(screen.pixels()));
            // Checked after each frame, as a cell missed in one step could be painted over in a
            // later one and go unnoticed. ASSERT ends the test at the first bad step, since the
            // terminal stays wrong from there on.
            ASSERT_TRUE(terminalShows(terminal, screen, 1, 3, depth)) << "after step " << step;
        }
    }
}

// The board's 23 rows always count; rows 24 and 25 only once they have
// held pixels. The drawing keeps to the top rows.
TEST(TerminalDrawing, ShownWhenTheRowsThatCountFit) {
    // Rows 3 and 25 drawn; row 25 by a block, as printing there scrolls.
    Screen lowDrawing;
    lowDrawing.enterGraphicsMode();
    lowDrawing.setTextPosition(3, 1);
    lowDrawing.printLine("top");
    lowDrawing.printLine("\xdb");
    PixelBlock block(80);
    // Pixel rows 24 to 31 are text row 4, where the second printLine put the block. It is wiped
    // again below, so that the copy on row 25 is the only one left.
    lowDrawing.captureBlock(0, 24, 7, 31, block);
    lowDrawing.setTextPosition(4, 1);
    lowDrawing.printLine(" ");
    // Pixel row 192 is text row 25, as 24 * 8 = 192.
    lowDrawing.xorBlock(0, 192, block);
    Screen blank;
    blank.enterGraphicsMode();
    struct Case {
        const char* what;
        const Screen* screen;
        int columns, rows;
        int top, left;  // terminal row of screen row 1, column of screen column 1
        int lastRow;    // 0: the request
    };
    const Screen title = titleLikeScreen();
    // The top row is (rows - 25) / 2 + 1 where all 25 rows fit, so 27 rows give 2, and otherwise
    // 1. A drawn row 25 turns 24 rows from enough into too few, while blank rows 24 and 25 may be
    // left out.
    const Case cases[] = {
        {"80 x 24: rows 1..24 at the top", &title, 80, 24, 1, 21, 24},
        {"40 x 23: exactly the board's rows", &title, 40, 23, 1, 1, 23},
        {"81 x 27: all 25 rows centred", &title, 81, 27, 2, 21, 25},
        {"a blank screen needs the board's rows too", &blank, 40, 22, 1, 1, 0},
        {"a drawn row 25 counts", &lowDrawing, 40, 24, 1, 1, 0},
        {"and fits in 25 rows", &lowDrawing, 40, 25, 1, 1, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalDrawing drawing(c.screen->palette(), ColourDepth::trueColour);
        ModelTerminal terminal = firstFrame(drawing, *c.screen, c.columns, c.rows);
        EXPECT_EQ(drawing.showsScreen(), c.lastRow != 0);
        if (c.lastRow == 0) {
            // The request stands in the middle of the terminal, so with 22 or 24 rows its text
            // does not reach row 1.
            EXPECT_EQ(terminal.line(1).find_first_not_of(' '), std::string::npos) << "no cell drawn";
            continue;
        }
        EXPECT_TRUE(
            terminalShows(terminal, *c.screen, c.top, c.left, ColourDepth::trueColour, {1, c.lastRow}));
        // Rows left out must not be written at all: 24 rows shown give 24 * 40 = 960 characters.
        EXPECT_EQ(terminal.charactersWritten, c.lastRow * kTextColumns);
    }
}

// In 80 x 22 the cursor's block blinking on the board's last row (or on
// the first, with the rest blank) neither moves the drawing nor swaps it
// for the request: the request stands, and nothing more is written.
TEST(TerminalDrawing, ABlinkNeverChangesTheLayout) {
    Screen screen = titleLikeScreen();
    PixelBlock block(80);
    screen.setTextPosition(24, 1);
    screen.printLine("\xdb");
    screen.captureBlock(0, 184, 7, 191, block);
    screen.printLine(" ");
    // The last row of the board and the first. The block starts at pixel column 8 * 9 = 72, text
    // column 10, and is left as it was after four XORs, so the second round starts from the same
    // screen.
    for (const int blockRow : {23, 1}) {
        SCOPED_TRACE(blockRow);
        TerminalDrawing drawing(screen.palette(), ColourDepth::trueColour);
        ModelTerminal terminal = firstFrame(drawing, screen, 80, 22);
        // One line in the middle of 22 rows is row 11.
        const std::string request = terminal.line(11);
        EXPECT_NE(request.find("Please enlarge the terminal to 40 x 23."), std::string::npos) << request;
        for (int blink = 0; blink < 4; ++blink) {
            screen.xorBlock(8 * 9, (blockRow - 1) * 8, block);
            // The pixels did change, but while the request stands no screen cell is shown, so
            // there is nothing to write.
            EXPECT_EQ(drawing.frame(screen.pixels()), "") << "blink " << blink;
        }
        EXPECT_FALSE(drawing.showsScreen());
    }
}

// Goes from roomy to tiny to fix the order in which wording gives way: first the lines wrap, then
// shorter words are used, then either the verb or the way to quit is dropped, and at last only the
// size is left, cut where even that is too wide.
TEST(TerminalDrawing, ARequestForRoomThatFitsEverySize) {
    struct Case {
        int columns, rows, neededRows;
        std::vector<std::string> lines;
    };
    // The size stays in one piece when lines wrap. At 36 columns "Please enlarge the terminal to"
    // takes 30, and adding " 40 x 23." would make 39, so the whole size moves down. At 20 columns
    // the polite wording needs four lines; with three rows the shorter one takes its place.
    const Case cases[] = {
        {80, 22, 23, {"Please enlarge the terminal to 40 x 23. Escape three times quits."}},
        {36, 30, 23, {"Please enlarge the terminal to", "40 x 23. Escape three times quits."}},
        {30, 20, 23, {"Please enlarge the terminal to", "40 x 23. Escape three times", "quits."}},
        {20, 4, 23, {"Please enlarge the", "terminal to 40 x 23.", "Escape three times", "quits."}},
        {20, 3, 23, {"Enlarge the terminal", "to 40 x 23. Escape", "three times quits."}},
        {11, 4, 23, {"Enlarge to", "40 x 23.", "3 x Esc", "quits."}},
        {10, 3, 23, {"40 x 23.", "3 x Esc", "quits."}},
        {10, 2, 23, {"Enlarge to", "40 x 23."}},
        {7, 2, 23, {"40 x 23"}},
        {5, 1, 23, {"40x23"}},
        {3, 1, 25, {"40x"}},
        {80, 24, 25, {"Please enlarge the terminal to 40 x 25. Escape three times quits."}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(requestLines(c.columns, c.rows, c.neededRows), c.lines) << c.columns << " x " << c.rows;
    }
}

TEST(TerminalDrawing, ATerminalTooSmallAsksForRoomAndHowToQuit) {
    Screen screen = titleLikeScreen();
    TerminalDrawing drawing(screen.palette(), ColourDepth::trueColour);
    ModelTerminal low = firstFrame(drawing, screen, 40, 22);
    // In the middle, each line centred.
    EXPECT_EQ(low.line(11), "Please enlarge the terminal to 40 x 23. ");
    // The 25 characters in 40 columns leave 15 blanks; the odd one goes to the right, 7 before and
    // 8 after. The two lines take rows 11 and 12 of 22.
    EXPECT_EQ(low.line(12), "       Escape three times quits.        ");
    EXPECT_EQ(low.line(10), std::string(40, ' '));
    // The request is not sent again with each frame, though the drawing is still asked for frames
    // while it stands.
    EXPECT_EQ(drawing.frame(screen.pixels()), "") << "shown once";

    // Down to 10 x 3 it says how to quit.
    ModelTerminal tiny = firstFrame(drawing, screen, 10, 3);
    // With the odd blank on the right, "3 x Esc" gets one blank before it and two after, and
    // "quits." two on both sides.
    EXPECT_EQ(tiny.line(1), " 40 x 23. ");
    EXPECT_EQ(tiny.line(2), " 3 x Esc  ");
    EXPECT_EQ(tiny.line(3), "  quits.  ");
    ModelTerminal flat = firstFrame(drawing, screen, 10, 2);
    EXPECT_EQ(flat.line(1), "Enlarge to");
    EXPECT_EQ(flat.line(2), " 40 x 23. ");

    // The same drawing, after three sizes that were too small, shows the screen whole once there
    // is room; nothing of the request is left over.
    ModelTerminal fitting = firstFrame(drawing, screen, 40, 23);
    EXPECT_TRUE(drawing.showsScreen());
    EXPECT_TRUE(terminalShows(fitting, screen, 1, 1, ColourDepth::trueColour, {1, 23}));
}

// A notice goes below the drawing, onto a blank last row, or into the title,
// and leaves the drawing as it was when it goes. A repaint writes the title
// again, which the shell may have set while the program was stopped.
TEST(TerminalDrawing, NoticesOutsideTheDrawnPicture) {
    struct Case {
        const char* what;
        int columns, rows;
        int statusRow;  // 0: the title
        int top;        // terminal row of screen row 1
        int lastRow;    // the last screen row shown
    };
    const Case cases[] = {
        {"80 x 30: the row below the drawing", 80, 30, 28, 3, 25},
        {"80 x 24: the last row, blank on the screen", 80, 24, 24, 1, 24},
        {"40 x 23: no room but the title", 40, 23, 0, 1, 23},
    };
    const Screen screen = titleLikeScreen();
    // The text and the path join to "Saved /tmp/a.png", 16 characters, the length used for the
    // centring below.
    const Notice notice{.before = "Saved ", .path = "/tmp/a.png"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalDrawing drawing(screen.palette(), ColourDepth::trueColour);
        ModelTerminal terminal = firstFrame(drawing, screen, c.columns, c.rows);
        drawing.showNotice(notice);
        // A notice is pending from showNotice until the next frame has written it, even though no
        // pixel of the screen changed.
        EXPECT_TRUE(drawing.noticePending());
        terminal.play(drawing.frame(screen.pixels()));
        EXPECT_FALSE(drawing.noticePending());
        const int left = (c.columns - kTextColumns) / 2 + 1;
        EXPECT_TRUE(
            terminalShows(terminal, screen, c.top, left, ColourDepth::trueColour,
                          {1, c.statusRow == c.rows && c.rows <= kTextRows ? c.lastRow - 1 : c.lastRow}));
        if (c.statusRow != 0) {
            const std::string line = terminal.line(c.statusRow);
            // Centred over the terminal's width: (80 - 16) / 2 = 32 is the index from 0, so the
            // text starts in column 33.
            const std::size_t start = (static_cast<std::size_t>(c.columns) - 16) / 2;
            EXPECT_EQ(line.substr(start, 16), "Saved /tmp/a.png") << line;
            // A notice that found a row leaves the title with the bare name.
            EXPECT_EQ(terminal.title, "Velmaronque Glowmarquint 2.0");
        } else {
            EXPECT_EQ(terminal.title, "Velmaronque Glowmarquint 2.0 - Saved /tmp/a.png");
        }
        EXPECT_EQ(drawing.frame(screen.pixels()), "") << "written once";

        const std::string title = terminal.title;
        // Stands for another program having set the title in the meantime. The drawing cannot see
        // this, so repaintAll must make it send the title even though its own text is the same as
        // before.
        terminal.title = "the shell's";
        drawing.repaintAll();
        terminal.play(drawing.frame(screen.pixels()));
        EXPECT_EQ(terminal.title, title) << "after a repaint";
        if (c.statusRow != 0) {
            EXPECT_NE(terminal.line(c.statusRow).find("Saved /tmp/a.png"), std::string::npos);
        }

        drawing.clearNotice();
        terminal.play(drawing.frame(screen.pixels()));
        // Now the full range of rows is compared, with the row the notice had covered: clearing
        // the notice must bring the screen's cells back there.
        EXPECT_TRUE(terminalShows(terminal, screen, c.top, left, ColourDepth::trueColour, {1, c.lastRow}));
        if (c.statusRow != 0) {
            EXPECT_EQ(terminal.line(c.statusRow).find("Saved"), std::string::npos);
        } else {
            EXPECT_EQ(terminal.title, "Velmaronque Glowmarquint 2.0");
        }
    }
}

// Words are joined by one blank while they fit. A word wider than a line starts on a line of its
// own and is cut into pieces of the full width. Width counts characters, not bytes: the accented
// word is 5 bytes but 3 columns, so 12 + 1 + 3 just fills 16.
TEST(TerminalDrawing, WordsWrappedIntoLines) {
    const struct {
        std::vector<std::string> words;
        std::size_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {{"Saved", "/tmp/a.png"}, 80, {"Saved /tmp/a.png"}},
        {{"Board", "not", "kept:", "no", "room"}, 10, {"Board not", "kept: no", "room"}},
        {{"Saved", "/home/someone/x.png"}, 8, {"Saved", "/home/so", "meone/x.", "png"}},
        {{"Gespeichert:", "\xc3\xa9t\xc3\xa9"}, 16, {"Gespeichert: \xc3\xa9t\xc3\xa9"}},
        {{"ab", "\xc3\xa9\xc3\xa9\xc3\xa9"}, 2, {"ab", "\xc3\xa9\xc3\xa9", "\xc3\xa9"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapWords(c.words, c.width), c.lines) << c.width;
}

// A notice too long for a line shows whole, wrapped, where the rows below
// the drawing hold it; else the line it gives for one row. Its rows are
// the terminal's again when it goes.
TEST(TerminalDrawing, ALongNoticeWholeWhereTheRowsBelowHoldIt) {
    // The text takes 56 columns and the path 71, so together they are too wide for 80 but each
    // fits on a line of its own.
    const Notice notice{.before = "A kept board is damaged (no board in it), left as it is: ",
                        .path = "/home/someone/.local/state/glowmarquint/board-20270104-001122-12345.png"};
    struct Case {
        const char* what;
        int rows;
        int firstRow;
        std::vector<std::string> lines;
    };
    // 30 rows leave 28 to 30 free below the drawing; 25 rows leave none, but the screen's last two
    // are blank and can be covered. With 24 rows there is a single row, and the expected text
    // comes from the notice's own shortening to 80 columns.
    const Case cases[] = {
        {"80 x 30: whole below the drawing",
         30,
         28,
         {"A kept board is damaged (no board in it), left as it is:",
          "/home/someone/.local/state/glowmarquint/board-20270104-001122-12345.png"}},
        {"80 x 25: whole on the blank rows 24 and 25",
         25,
         24,
         {"A kept board is damaged (no board in it), left as it is:",
          "/home/someone/.local/state/glowmarquint/board-20270104-001122-12345.png"}},
        {"80 x 24: one row, the fitted line", 24, 24, {notice.fitted(80)}},
    };
    const Screen screen = titleLikeScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalDrawing drawing(screen.palette(), ColourDepth::trueColour);
        ModelTerminal terminal = firstFrame(drawing, screen, 80, c.rows);
        drawing.showNotice(notice);
        terminal.play(drawing.frame(screen.pixels()));
        for (std::size_t at = 0; at < c.lines.size(); ++at) {
            const std::string line = terminal.line(c.firstRow + static_cast<int>(at));
            // Looks for the text anywhere on its row, so this test does not fix where the line
            // starts.
            EXPECT_NE(line.find(c.lines[at]), std::string::npos) << line;
        }
        drawing.clearNotice();
        terminal.play(drawing.frame(screen.pixels()));
        // Goes to the end of the terminal and not just over the rows the notice used, so text left
        // on a lower row is found too.
        for (int row = c.firstRow; row <= c.rows; ++row)
            EXPECT_EQ(terminal.line(row), std::string(80, ' ')) << "row " << row;
        // The screen rows compared are 1 to 25 in 30 rows, 1 to 23 in 25 and 1 to 22 in 24; the
        // text of the rows below those was just checked to be blank.
        EXPECT_TRUE(terminalShows(terminal, screen, c.rows > kTextRows ? 3 : 1, 21, ColourDepth::trueColour,
                                  {1, std::min(c.rows, kTextRows) - (c.rows > kTextRows ? 0 : 2)}));
    }
}

// Text from outside that reached a notice unescaped cannot act on the
// terminal: neither on the status row nor in the title. Nor can UTF-8 in a
// terminal that is not UTF-8, where some of its bytes are controls.
TEST(TerminalDrawing, ANoticeThatCouldActOnTheTerminalIsShownEscaped) {
    const Screen screen = titleLikeScreen();
    // Clears the terminal, moves the cursor and sets a red background: the model would carry out
    // all three, so letting them through would spoil the comparison with the screen.
    const std::string planted = "Opened x\x1b[2J\x1b[5;1H\x1b[41mPWNED.png";
    // A raw string: the backslashes are characters to be shown, and the quotes around the text are
    // part of the expected output.
    const std::string shown = R"('Opened x\x1b[2J\x1b[5;1H\x1b[41mPWNED.png')";
    const struct {
        const char* what;
        GlyphCharacters characters;
        std::string notice;
        std::string shown;
    } cases[] = {
        {"escape sequences", GlyphCharacters::unicode, planted, shown},
        {"UTF-8 in an ASCII terminal", GlyphCharacters::ascii, "Saved /tmp/\xc4\x9b.png",
         "'Saved /tmp/\\xc4\\x9b.png'"},
    };
    for (const auto& c : cases) {
        // 30 rows give the notice a row of its own; 23 leave only the title, which is written by a
        // different sequence and needs the escaping as well.
        for (const int rows : {30, 23}) {
            SCOPED_TRACE(std::string(c.what) + (rows == 30 ? ", on the status row" : ", in the title"));
            TerminalDrawing drawing(screen.palette(), ColourDepth::trueColour, c.characters);
            ModelTerminal terminal = firstFrame(drawing, screen, 80, rows);
            drawing.showNotice({.before = c.notice});
            const std::string bytes = drawing.frame(screen.pixels());
            terminal.play(bytes);
            // The glyphs outside ASCII went out with the first frame, so this one holds nothing
            // but the notice and has to be plain ASCII even with Unicode glyphs.
            EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                                    [](char b) { return static_cast<unsigned char>(b) < 0x80; }));
            const int top = rows == 30 ? 3 : 1;
            EXPECT_TRUE(terminalShows(terminal, screen, top, 21, ColourDepth::trueColour,
                                      {1, rows == 30 ? kTextRows : rows, c.characters}));
            if (rows == 30) {
                EXPECT_NE(terminal.line(28).find(c.shown), std::string::npos) << terminal.line(28);
                EXPECT_EQ(terminal.title, "Velmaronque Glowmarquint 2.0");
            } else {
                // The title is escaped as a whole, so the opening quote stands before the
                // program's name. substr(1) drops the one that `shown` starts with.
                EXPECT_EQ(terminal.title, "'Velmaronque Glowmarquint 2.0 - " + c.shown.substr(1));
            }
        }
    }
}

TEST(TerminalDrawing, ANoticeMakesWayForARowThatGetsDrawn) {
    Screen screen = titleLikeScreen();
    TerminalDrawing drawing(screen.palette(), ColourDepth::trueColour);
    drawing.setTerminalSize(80, 24);
    ModelTerminal terminal(80, 24);
    // Shown before any frame, so the first one has to bring both the picture and the notice.
    drawing.showNotice({.before = "Saved /tmp/a.png"});
    terminal.play(drawing.frame(screen.pixels()));
    EXPECT_NE(terminal.line(24).find("Saved /tmp/a.png"), std::string::npos);
    // The V of row 1 copied to row 24 (printing there would scroll).
    PixelBlock letter(80);
    // Pixel columns 72 to 79 are text column 10, where row 1 has its V.
    screen.captureBlock(72, 0, 79, 7, letter);
    // Pixel row 184 is text row 24, blank until now, so the XOR copies the letter.
    screen.xorBlock(0, 184, letter);
    terminal.play(drawing.frame(screen.pixels()));
    EXPECT_TRUE(terminalShows(terminal, screen, 1, 21, ColourDepth::trueColour, {1, 24}));
    // The notice is moved and not lost: without a new showNotice it turns up in the title once its
    // row holds pixels.
    EXPECT_EQ(terminal.title, "Velmaronque Glowmarquint 2.0 - Saved /tmp/a.png");
}

TEST(TerminalDrawing, AsciiStandInsKeepOneColumnACell) {
    const Screen screen = titleLikeScreen();
    TerminalDrawing drawing(screen.palette(), ColourDepth::xterm256, GlyphCharacters::ascii);
    // Written out instead of using firstFrame, as the bytes themselves are examined before they
    // are played.
    drawing.setTerminalSize(40, 25);
    const std::string bytes = drawing.frame(screen.pixels());
    EXPECT_TRUE(
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    ModelTerminal terminal(40, 25);
    terminal.play(bytes);
    EXPECT_EQ(terminal.charactersWritten, TerminalDrawing::kCells);
    EXPECT_TRUE(
        terminalShows(terminal, screen, 1, 1, ColourDepth::xterm256, {1, kTextRows, GlyphCharacters::ascii}));
    // Eight glyphs and " done" make 13 columns: o, O, ^, : and % for the first five, a blank for
    // \xdb, E for \xe4, and a blank for \xff, followed by the blank before "done".
    EXPECT_EQ(terminal.line(2).substr(0, 13), "oO^:% E  done");
}

// With 16 or 8 colours, the basic colour that shows a colour is chosen for
// what the terminal shows: brown is xterm's dark red, where its yellow is
// a full yellow, and the Linux console's brown itself; a new look draws
// everything again.
TEST(TerminalDrawing, BasicColoursChosenForWhatTheTerminalShows) {
    Screen screen;
    screen.enterGraphicsMode();
    screen.setTextColour(6);
    screen.printLine("x");
    TerminalDrawing drawing(screen.palette(), TerminalLook{ColourDepth::ansi8});
    drawing.setTerminalSize(40, 25);
    // 31 is basic colour 1 and 40 is black; the x straight after the sequence ties these colours
    // to that cell.
    EXPECT_NE(drawing.frame(screen.pixels()).find("\x1b[31;40mx"), std::string::npos) << "xterm's red";
    drawing.setLook({ColourDepth::ansi8, GlyphCharacters::unicode, kVgaBasicColours});
    // No pixel changed between the two frames; the cell is written again because of the new look
    // alone, this time with basic colour 3.
    EXPECT_NE(drawing.frame(screen.pixels()).find("\x1b[33;40mx"), std::string::npos) << "the VGA's brown";
}

// The screen's cell under a terminal cell, for the pointer: none outside
// the drawing, nor while the request for room shows.
TEST(TerminalDrawing, TheScreenCellUnderATerminalCell) {
    const Screen screen = titleLikeScreen();
    TerminalDrawing drawing(screen.palette(), ColourDepth::trueColour);
    // The layout is known only once a frame has been made, so before that there is no cell to
    // name.
    EXPECT_EQ(drawing.screenCellAt(21, 3), std::nullopt) << "nothing drawn yet";
    firstFrame(drawing, screen, 80, 30);
    EXPECT_EQ(drawing.screenCellAt(21, 3), (ScreenCell{1, 1}));
    // In 80 x 30 the drawing takes columns 21 to 60 and rows 3 to 27: 60 - 20 = 40 and 27 - 2 =
    // 25, its last cell. The three lookups that follow lie just outside the left, right and lower
    // edges.
    EXPECT_EQ(drawing.screenCellAt(60, 27), (ScreenCell{40, 25}));
    EXPECT_EQ(drawing.screenCellAt(20, 3), std::nullopt);
    EXPECT_EQ(drawing.screenCellAt(61, 3), std::nullopt);
    EXPECT_EQ(drawing.screenCellAt(30, 28), std::nullopt);
    // The frame is made for its effect on the drawing; the terminal returned is not needed.
    firstFrame(drawing, screen, 30, 20);
    EXPECT_EQ(drawing.screenCellAt(1, 1), std::nullopt) << "the request for room";
}

TEST(TerminalDrawing, RepaintAllDrawsEverythingAgain) {
    const Screen screen = titleLikeScreen();
    TerminalDrawing drawing(screen.palette(), ColourDepth::xterm256);
    ModelTerminal terminal = firstFrame(drawing, screen, 40, 25);
    drawing.repaintAll();
    // A new, empty terminal: if the repaint left out cells it believed to be up to date, they
    // would be missing here.
    ModelTerminal cleared(40, 25);
    cleared.play(drawing.frame(screen.pixels()));
    EXPECT_EQ(cleared.charactersWritten, TerminalDrawing::kCells);
    EXPECT_TRUE(terminalShows(cleared, screen, 1, 1, ColourDepth::xterm256));
}

// A panel of 16 x 3 cells, each its own letter on a colour of its own.
std::vector<CellLook> letterPanel() {
    std::vector<CellLook> cells;
    cells.reserve(48);
    // The letters start again after Z, but the backgrounds 20 to 67 do not repeat: cells 0 and 26
    // are both A, on colours 20 and 46. A panel cell drawn in the wrong place is therefore
    // noticed.
    for (int at = 0; at < 48; ++at)
        cells.push_back({static_cast<std::uint8_t>('A' + at % 26), 15, static_cast<ColourNumber>(20 + at)});
    return cells;
}

// The pickers' panel goes right of the drawing where the margin holds it and
// a column between; else over the half of the drawing away from the cursor.
// The pointer finds its cells there and no board cell under it; only its
// changed cells are written; closed, what it covered comes back.
TEST(TerminalDrawing, APanelBesideTheDrawingOrOverTheHalfAwayFromTheCursor) {
    // In 73 columns the drawing takes 17 to 56; with column 57 left free the panel fills 58 to 73
    // exactly. In 72 the margin is 16 wide, with no room for the gap, so the panel covers the
    // drawing's last 16 columns, 41 to 56, or its first, 17 to 32, when the cursor is in the right
    // half.
    const struct {
        const char* what;
        int columns;
        // The screen column that should stay visible, counted from 1 across the drawing's 40.
        int keepInSight;
        int left;  // the panel's first terminal column
        bool over;
    } cases[] = {
        {"80 wide: in the right margin", 80, 5, 62, false},
        {"73 wide: the margin just holds it", 73, 5, 58, false},
        {"72 wide: over the right half", 72, 5, 41, true},
        {"72 wide, the cursor on the right: over the left half", 72, 30, 17, true},
    };
    const Screen screen = titleLikeScreen();
    const std::vector<CellLook> panel = letterPanel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalDrawing drawing(screen.palette(), ColourDepth::trueColour);
        ModelTerminal terminal = firstFrame(drawing, screen, c.columns, 30);
        const int drawingLeft = (c.columns - kTextColumns) / 2 + 1;
        drawing.showPanel(panel, 16, c.keepInSight);
        EXPECT_TRUE(drawing.wordsOrPanelPending());
        terminal.play(drawing.frame(screen.pixels()));
        for (int at = 0; at < 48; ++at) {
            // The panel starts level with the drawing's top, terminal row 3, and is filled row by
            // row: cell 17 is on row 4, one column in.
            const ModelTerminal::Cell& cell = terminal.cell(3 + at / 16, c.left + at % 16);
            ASSERT_EQ(cell.character, static_cast<char32_t>('A' + at % 26)) << "panel cell " << at;
            ASSERT_EQ(cell.background, trueColourOf(static_cast<ColourNumber>(20 + at)));
        }
        // Panel cells count from 0, column first, while board cells count from 1.
        EXPECT_EQ(drawing.panelCellAt(c.left + 3, 4), (std::pair(3, 1)));
        EXPECT_EQ(drawing.panelCellAt(c.left + 16, 4), std::nullopt);
        EXPECT_EQ(drawing.boardCellAt(c.left + 3, 4).has_value(), false);
        // Looks for a board cell the panel leaves free. When the panel covers the drawing's left
        // edge, columns 17 to 32, the lookup moves 20 to the right, to column 37, which is board
        // column 21.
        EXPECT_EQ(drawing.boardCellAt(drawingLeft + (c.left == drawingLeft ? 20 : 0), 4),
                  (BoardPosition{c.left == drawingLeft ? 21 : 1, 2}));
        if (!c.over) {
            EXPECT_TRUE(terminalShows(terminal, screen, 3, drawingLeft, ColourDepth::trueColour));
        }

        std::vector<CellLook> changed = panel;
        // Index 17 is 16 + 1, the second cell of the panel's second row.
        changed[17].glyph = 'z';
        drawing.showPanel(changed, 16, c.keepInSight);
        terminal.play(drawing.frame(screen.pixels()));
        EXPECT_EQ(terminal.charactersWritten, 1);
        EXPECT_EQ(terminal.cell(4, c.left + 1).character, U'z');

        drawing.closePanel();
        terminal.play(drawing.frame(screen.pixels()));
        EXPECT_TRUE(terminalShows(terminal, screen, 3, drawingLeft, ColourDepth::trueColour));
        if (!c.over) {
            // Beside the drawing there are no screen cells to put back, so the margin itself has
            // to be blank again.
            EXPECT_EQ(terminal.line(3).substr(static_cast<std::size_t>(c.left - 1), 16),
                      std::string(16, ' '));
        }
        EXPECT_EQ(drawing.panelCellAt(c.left + 3, 4), std::nullopt);
        // Closing counts as a pending change like showing; the frame has dealt with it by now.
        EXPECT_FALSE(drawing.wordsOrPanelPending());
    }
}

// The pointer's board cells: the drawing's offset minded; none on rows 24
// and 25, in the margins or while the request for room shows.
TEST(TerminalDrawing, TheBoardCellUnderTheTerminalsCell) {
    // Only the layout matters in this test, so one screen serves all cases and each gets a fresh
    // drawing.
    const Screen screen = titleLikeScreen();
    const struct {
        int columns, rows;
        int column, row;
        std::optional<BoardPosition> cell;
    } cases[] = {
        {80, 30, 21, 3, BoardPosition{1, 1}}, {80, 30, 60, 25, BoardPosition{40, 23}},
        {80, 30, 60, 26, std::nullopt},       {80, 30, 20, 5, std::nullopt},
        {80, 24, 21, 1, BoardPosition{1, 1}}, {80, 24, 25, 23, BoardPosition{5, 23}},
        {80, 24, 25, 24, std::nullopt},       {41, 23, 1, 23, BoardPosition{1, 23}},
        {80, 22, 21, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        TerminalDrawing drawing(screen.palette(), ColourDepth::trueColour);
        firstFrame(drawing, screen, c.columns, c.rows);
        EXPECT_EQ(drawing.boardCellAt(c.column, c.row), c.cell)
            << c.columns << " x " << c.rows << " at " << c.column << ", " << c.row;
    }
}

// The board in words on the first row below the drawing, written whole from
// the drawing's first column; the notice on the rows after it. Where they
// share one row the one written last has it and the notice goes into the
// title; with no row, the title shows the one written last.
TEST(TerminalDrawing, TheBoardInWordsOnItsRowBesideTheNotice) {
    const std::string words = "column 1, row 1: number sign, 35; colour 15, white";
    const Notice notice{.before = "Saved ", .path = "/tmp/a.png"};
    const std::string name = "Velmaronque Glowmarquint 2.0";
    const Screen screen = titleLikeScreen();
    {
        SCOPED_TRACE("80 x 30: rows 28 to 30");
        TerminalDrawing drawing(screen.palette(), ColourDepth::trueColour);
        ModelTerminal terminal = firstFrame(drawing, screen, 80, 30);
        drawing.showWords(words);
        const std::string bytes = drawing.frame(screen.pixels());
        // One cursor position followed by the unbroken text. A frame that skipped blanks already
        // on the terminal would split the words with cursor moves and fail here.
        EXPECT_NE(bytes.find("\x1b[28;21H" + words), std::string::npos) << "one run of text";
        terminal.play(bytes);
        drawing.showNotice(notice);
        terminal.play(drawing.frame(screen.pixels()));
        // Index 20 is terminal column 21, the drawing's first: the words are aligned with the
        // drawing, not centred as a notice is.
        EXPECT_EQ(terminal.line(28).substr(20, words.size()), words);
        EXPECT_NE(terminal.line(29).find("Saved /tmp/a.png"), std::string::npos);
        EXPECT_EQ(terminal.title, name);
        drawing.clearWords();
        terminal.play(drawing.frame(screen.pixels()));
        // With the words gone the notice moves up from row 29 to 28, without being shown anew.
        EXPECT_NE(terminal.line(28).find("Saved /tmp/a.png"), std::string::npos) << "the notice's row again";
        EXPECT_TRUE(terminalShows(terminal, screen, 3, 21, ColourDepth::trueColour));
    }
    {
        SCOPED_TRACE("80 x 24: one row, row 24");
        TerminalDrawing drawing(screen.palette(), ColourDepth::trueColour);
        ModelTerminal terminal = firstFrame(drawing, screen, 80, 24);
        drawing.showWords(words);
        terminal.play(drawing.frame(screen.pixels()));
        EXPECT_EQ(terminal.line(24).substr(20, words.size()), words);
        // In the terminal's own colours, as a notice, over the drawing's blank row too.
        EXPECT_EQ(terminal.cell(24, 21).foreground, Colour{});
        EXPECT_EQ(terminal.cell(24, 21).background, Colour{});
        drawing.showNotice(notice);
        terminal.play(drawing.frame(screen.pixels()));
        EXPECT_NE(terminal.line(24).find("Saved /tmp/a.png"), std::string::npos);
        EXPECT_EQ(terminal.line(24).find("column"), std::string::npos);
        EXPECT_EQ(terminal.title, name);
        // The text is the same as before, yet showing it again makes it the latest, so it takes
        // the row back from the notice.
        drawing.showWords(words);
        terminal.play(drawing.frame(screen.pixels()));
        EXPECT_EQ(terminal.line(24).substr(20, words.size()), words);
        EXPECT_EQ(terminal.title, name + " - Saved /tmp/a.png");
        // Row 24 is left out of the comparison because the words cover it.
        EXPECT_TRUE(terminalShows(terminal, screen, 1, 21, ColourDepth::trueColour, {1, 23}));
    }
    {
        SCOPED_TRACE("40 x 23: no row");
        TerminalDrawing drawing(screen.palette(), ColourDepth::trueColour);
        ModelTerminal terminal = firstFrame(drawing, screen, 40, 23);
        drawing.showWords(words);
        terminal.play(drawing.frame(screen.pixels()));
        EXPECT_EQ(terminal.title, name + " - " + words);
        drawing.showNotice(notice);
        terminal.play(drawing.frame(screen.pixels()));
        // The title holds one of the two at a time: the notice replaces the words and is not added
        // after them.
        EXPECT_EQ(terminal.title, name + " - Saved /tmp/a.png");
        EXPECT_TRUE(terminalShows(terminal, screen, 1, 1, ColourDepth::trueColour, {1, 23}));
    }
}
}  // namespace
}  // namespace glow
