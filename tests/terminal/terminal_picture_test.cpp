// The picture's bytes played on a small model of a terminal, which must then
// show every cell of the screen in its exact colours.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage437.h"
#include "platform/hosts/terminal/terminal_picture.h"

namespace glow {
namespace {

// Plays the bytes of TerminalPicture::frame on a model terminal and compares the result, cell by
// cell, with what readCell finds in the screen's pixels. ModelTerminal::play splits the bytes into
// escape sequences, which move the cursor, set colours or clear, and characters, which are stored
// with the colours then in force. terminalShows works out the expected colours for the chosen
// depth and reports the first cell that differs. The picture sends only changes after its first
// frame, so a test must play each non-empty frame, in order, on the same model unless it expects a
// full redraw.
struct Colour {
    int r = -1, g = -1, b = -1;  // -1: the terminal's default
    bool operator==(const Colour&) const = default;
};

std::string show(const Colour& colour) {
    return "(" + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," + std::to_string(colour.b) +
           ")";
}

// Valid for 16 to 255 only: the colour cube first, then the grey ramp from 232. For 130 the cube
// index is 114, giving levels 3, 1 and 0, so (175, 95, 0); for 248 the grey is 8 + 10 * 16 = 168.
Colour xtermRgb(int number) {
    if (number >= 232) return {8 + 10 * (number - 232), 8 + 10 * (number - 232), 8 + 10 * (number - 232)};
    const int levels[6] = {0, 95, 135, 175, 215, 255};
    const int cube = number - 16;
    return {levels[cube / 36], levels[cube / 6 % 6], levels[cube % 6]};
}

// Just enough of a terminal: cursor positioning, colours, clearing, and
// UTF-8 text that does not wrap. Counts the characters written.
class ModelTerminal {
public:
    struct Cell {
        char32_t character = U' ';
        Colour foreground, background;
    };

    ModelTerminal(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

    // Cells, cursor and colours carry over from one call to the next, but a sequence must be
    // complete within one call. A failed ASSERT leaves only the function it stands in, so after a
    // failure inside control or write this loop goes on, with the test already marked as failed.
    void play(const std::string& bytes) {
        charactersWritten = 0;
        std::size_t at = 0;
        while (at < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte == 0x1b) {
                ASSERT_LT(at + 1, bytes.size());
                ASSERT_EQ(bytes[at + 1], '[') << "only CSI sequences are expected";
                std::size_t end = at + 2;
                // A byte from 0x40 to 0x7e ends the sequence and names its action; what comes
                // before it is the parameters.
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e))
                    ++end;
                ASSERT_LT(end, bytes.size());
                control(bytes.substr(at + 2, end - at - 2), bytes[end]);
                at = end + 1;
                continue;
            }
            // The model has no line feed or carriage return, so the picture has to reach each row
            // by a positioning sequence.
            ASSERT_GE(byte, 0x20) << "no control characters are expected";
            char32_t character = byte;
            int length = 1;
            if (byte >= 0xe0) {
                character = byte & 0x0f;
                length = 3;
            } else if (byte >= 0xc0) {
                character = byte & 0x1f;
                length = 2;
            }
            // Each continuation byte adds its low six bits. E2 96 88 starts as 2, becomes 0x96 and
            // then 0x2588, the full block.
            for (int i = 1; i < length; ++i)
                character = (character << 6) |
                            (static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]) & 0x3f);
            at += static_cast<std::size_t>(length);
            write(character);
        }
    }

    const Cell& cell(int row, int column) const {
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
    }
    // Gives one char per cell, with '?' for anything beyond ASCII, so the length always equals the
    // terminal's width and trailing blanks count in comparisons.
    std::string line(int row) const {
        std::string text;
        for (int column = 1; column <= columns_; ++column) {
            const char32_t c = cell(row, column).character;
            text += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return text;
    }

    // Counts writes since the last play began, not distinct cells: a cell written twice counts
    // twice.
    int charactersWritten = 0;

private:
    std::vector<int> numbers(const std::string& parameters) {
        std::vector<int> values;
        std::string current;
        // The added semicolon closes the last number. An empty string therefore gives {0} and "5;"
        // gives {5, 0}, so the result is never empty and control may read p[0] unchecked.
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

    void control(const std::string& parameters, char final) {
        if (!parameters.empty() && parameters[0] == '?') return;  // modes such as synchronized updates
        const std::vector<int> p = numbers(parameters);
        switch (final) {
            case 'H':
                // Positions count from 1, and a missing or zero parameter means 1.
                row_ = std::max(p[0], 1);
                column_ = p.size() > 1 ? std::max(p[1], 1) : 1;
                break;
            // The column may go past the right edge here; write then reports it if a character
            // follows.
            case 'C': column_ += std::max(p[0], 1); break;
            case 'J':
                ASSERT_EQ(p[0], 2);
                // Cleared cells take the background in force, so a picture that clears before
                // resetting its colours would tint the area around it. The cursor stays where it
                // was.
                for (Cell& c : cells_)
                    c = Cell{U' ', {}, background_};
                break;
            case 'm': colours(p); break;
            default: FAIL() << "unexpected sequence ending in " << final;
        }
    }

    // Walks the parameters, since one sequence may set several colours: 0;38;2;255;85;85 resets
    // both and then sets the foreground. A bare sequence arrives as {0} and so resets too.
    void colours(const std::vector<int>& p) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (p[i] == 0) {
                foreground_ = background_ = {};
            } else if ((p[i] == 38 || p[i] == 48) && i + 1 < p.size()) {
                Colour& target = p[i] == 38 ? foreground_ : background_;
                if (p[i + 1] == 2) {
                    target = {p[i + 2], p[i + 3], p[i + 4]};
                    // Together with the loop's own increment this passes all five parameters of a
                    // 38;2;r;g;b group; the indexed form below has three.
                    i += 4;
                } else {
                    target = xtermRgb(p[i + 2]);
                    i += 2;
                }
            } else {
                FAIL() << "unexpected colour parameter " << p[i];
            }
        }
    }

    void write(char32_t character) {
        ASSERT_TRUE(row_ >= 1 && row_ <= rows_ && column_ >= 1 && column_ <= columns_)
            << "written outside the terminal at " << row_ << ", " << column_;
        cells_[static_cast<std::size_t>((row_ - 1) * columns_ + (column_ - 1))] = {character, foreground_,
                                                                                   background_};
        ++charactersWritten;
        // At the right edge the cursor stays put, so a further character overwrites the last cell
        // instead of starting a new row.
        if (column_ < columns_) ++column_;
    }

    int columns_, rows_;
    std::vector<Cell> cells_;
    int row_ = 1, column_ = 1;
    Colour foreground_, background_;
};

Colour trueColourOf(ColourNumber number) {
    const Rgb6 level = kDefaultPalette[number];
    return {widenLevel(level.r), widenLevel(level.g), widenLevel(level.b)};
}

// The expected number comes from nearestXtermColour itself, so the picture tests show only that it
// is applied consistently. Whether it picks the right colour is checked against fixed numbers in
// the last test.
Colour xtermColourOf(ColourNumber number) {
    const Colour exact = trueColourOf(number);
    return xtermRgb(
        nearestXtermColour({static_cast<std::uint8_t>(exact.r), static_cast<std::uint8_t>(exact.g),
                            static_cast<std::uint8_t>(exact.b)}));
}

// Every cell of the screen as the terminal shows it at the picture's place.
::testing::AssertionResult terminalShows(const ModelTerminal& terminal, const Screen& screen, int top,
                                         int left, ColourDepth depth) {
    std::array<Colour, 256> colours;
    for (int number = 0; number < 256; ++number) {
        const auto colour = static_cast<ColourNumber>(number);
        colours[colour] = depth == ColourDepth::trueColour ? trueColourOf(colour) : xtermColourOf(colour);
    }
    const auto colourOf = [&colours](ColourNumber number) { return colours[number]; };
    for (int row = 1; row <= kTextRows; ++row) {
        for (int column = 1; column <= kTextColumns; ++column) {
            const CellLook look = readCell(screen.pixels(), column, row);
            const ModelTerminal::Cell& shown = terminal.cell(top + row - 1, left + column - 1);
            // A space shows no foreground, so the picture is free to leave any foreground colour
            // on it; only its background must match.
            const bool blank = look.glyph == 32;
            const char32_t character = blank ? U' ' : unicodeOfGlyph(look.glyph);
            if (shown.character != character || shown.background != colourOf(look.background) ||
                (!blank && shown.foreground != colourOf(look.foreground))) {
                return ::testing::AssertionFailure()
                       << "cell " << column << ", " << row << ": the screen has glyph " << int(look.glyph)
                       << " in " << show(colourOf(look.foreground)) << " on "
                       << show(colourOf(look.background)) << ", the terminal U+" << std::hex
                       << int(shown.character) << std::dec << " in " << show(shown.foreground) << " on "
                       << show(shown.background);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

Screen titleLikeScreen() {
    Screen screen;
    screen.enterGraphicsMode();
    screen.clearScreen();
    screen.setTextColour(10);
    screen.printLine("         V E L M A R O N Q U E");
    screen.setTextColour(143);
    // Glyphs 1, 2 and 127 are control codes as raw bytes, so they reach the terminal properly only
    // if translated to Unicode.
    screen.printLine("\x01\x02\x7f\xb0\xb1\xdb\xe4\xff done");
    screen.setTextPosition(23, 40);
    screen.setTextColour(245);
    screen.printLine("Z");
    return screen;
}

TEST(TerminalPicture, FirstFrameDrawsEveryCellCentred) {
    for (ColourDepth depth : {ColourDepth::trueColour, ColourDepth::xterm256}) {
        const Screen screen = titleLikeScreen();
        TerminalPicture picture(screen.palette(), depth);
        picture.setTerminalSize(81, 30);
        ModelTerminal terminal(81, 30);
        terminal.play(picture.frame(screen.pixels()));
        // (81 - 40) / 2 + 1 = 21, (30 - 25) / 2 + 1 = 3
        EXPECT_TRUE(terminalShows(terminal, screen, 3, 21, depth));
        EXPECT_EQ(terminal.charactersWritten, TerminalPicture::kCells);
        EXPECT_EQ(terminal.line(1), std::string(81, ' '));
        // Column 20 is the last one left of the picture, which starts at column 21.
        EXPECT_EQ(terminal.cell(3, 20).background, Colour{})
            << "outside the picture: the terminal's own colours";
    }
}

TEST(TerminalPicture, LaterFramesWriteOnlyChangedCells) {
    Screen screen = titleLikeScreen();
    TerminalPicture picture(screen.palette(), ColourDepth::trueColour);
    picture.setTerminalSize(40, 25);
    ModelTerminal terminal(40, 25);
    terminal.play(picture.frame(screen.pixels()));

    EXPECT_EQ(picture.frame(screen.pixels()), "") << "nothing changed";

    // Printing the same glyph again changes no cell.
    screen.setTextPosition(1, 10);
    // Row 1, column 10 already holds this V in colour 10: nine spaces come before it in the title.
    screen.setTextColour(10);
    screen.printLine("V");
    EXPECT_EQ(picture.frame(screen.pixels()), "");

    PixelBlock block(80);
    screen.setTextPosition(22, 1);
    screen.setTextColour(15);
    screen.printLine("\xdb");
    // Text row 22 begins at pixel line (22 - 1) * 8 = 168, so these inclusive corners enclose the
    // cell just printed.
    screen.captureBlock(0, 168, 7, 175, block);
    terminal.play(picture.frame(screen.pixels()));
    EXPECT_EQ(terminal.charactersWritten, 1);

    screen.xorBlock(8 * 39, 0, block);  // the block over column 40, row 1
    terminal.play(picture.frame(screen.pixels()));
    EXPECT_EQ(terminal.charactersWritten, 1);
    EXPECT_TRUE(terminalShows(terminal, screen, 1, 1, ColourDepth::trueColour));
}

// Random drawing, printing and blocks; after each frame the terminal shows
// exactly the screen.
TEST(TerminalPicture, RandomChangesKeepTheTerminalInStep) {
    for (ColourDepth depth : {ColourDepth::trueColour, ColourDepth::xterm256}) {
        // The fixed seed makes a failing step repeatable, and gives both depths the same changes.
        std::mt19937 random(7);
        Screen screen;
        screen.enterGraphicsMode();
        TerminalPicture picture(screen.palette(), depth);
        picture.setTerminalSize(44, 26);
        ModelTerminal terminal(44, 26);
        PixelBlock block(80);
        screen.printLine("\xdb");
        screen.captureBlock(0, 0, 7, 7, block);
        for (int step = 0; step < 150; ++step) {
            const int changes = std::uniform_int_distribution<int>(1, 6)(random);
            for (int i = 0; i < changes; ++i) {
                const int column = std::uniform_int_distribution<int>(1, 40)(random);
                const int row = std::uniform_int_distribution<int>(1, 25)(random);
                if (random() % 3 == 0) {
                    // The block is one solid colour, so XOR changes every pixel of the cell alike
                    // and leaves its two-colour pattern readable as a glyph.
                    screen.xorBlock((column - 1) * 8, (row - 1) * 8, block);
                } else {
                    screen.setTextPosition(row, column);
                    screen.setTextColour(static_cast<int>(random() % 256));
                    // Yields codes 32 to 255, leaving out those below the space.
                    screen.printLine(std::string(1, static_cast<char>(32 + random() % 224)));
                }
            }
            terminal.play(picture.frame(screen.pixels()));
            // The 44 x 26 terminal leaves four columns and one row over: (44 - 40) / 2 + 1 = 3 and
            // (26 - 25) / 2 + 1 = 1.
            ASSERT_TRUE(terminalShows(terminal, screen, 1, 3, depth)) << "after step " << step;
        }
    }
}

TEST(TerminalPicture, TooSmallATerminalGetsARequestThenTheWholePicture) {
    const Screen screen = titleLikeScreen();
    TerminalPicture picture(screen.palette(), ColourDepth::trueColour);
    picture.setTerminalSize(39, 30);
    ModelTerminal narrow(39, 30);
    narrow.play(picture.frame(screen.pixels()));
    // The request is 38 characters long, so one blank cell remains here and two at width 40. At
    // width 20 it no longer fits, and the 18-character form is expected.
    EXPECT_EQ(narrow.line(1), "Please enlarge the terminal to 40 x 25 ");
    EXPECT_EQ(narrow.line(2), std::string(39, ' '));
    EXPECT_EQ(picture.frame(screen.pixels()), "");

    picture.setTerminalSize(40, 24);
    // Wide enough but one row short, so height alone must bring up the request.
    ModelTerminal low(40, 24);
    low.play(picture.frame(screen.pixels()));
    EXPECT_EQ(low.line(1), "Please enlarge the terminal to 40 x 25  ");

    picture.setTerminalSize(20, 40);
    ModelTerminal thin(20, 40);
    thin.play(picture.frame(screen.pixels()));
    EXPECT_EQ(thin.line(1), "Enlarge to 40 x 25  ");

    picture.setTerminalSize(40, 25);
    // Starts blank, so it matches only if the new size makes the picture send everything, not just
    // differences from the request.
    ModelTerminal fitting(40, 25);
    fitting.play(picture.frame(screen.pixels()));
    EXPECT_TRUE(terminalShows(fitting, screen, 1, 1, ColourDepth::trueColour));
}

TEST(TerminalPicture, RepaintAllDrawsEverythingAgain) {
    const Screen screen = titleLikeScreen();
    TerminalPicture picture(screen.palette(), ColourDepth::xterm256);
    picture.setTerminalSize(40, 25);
    ModelTerminal terminal(40, 25);
    terminal.play(picture.frame(screen.pixels()));
    picture.repaintAll();
    // A new model stands for a terminal that lost its contents; without repaintAll the unchanged
    // screen would give an empty frame.
    ModelTerminal cleared(40, 25);
    cleared.play(picture.frame(screen.pixels()));
    EXPECT_EQ(cleared.charactersWritten, TerminalPicture::kCells);
    EXPECT_TRUE(terminalShows(cleared, screen, 1, 1, ColourDepth::xterm256));
}

TEST(TerminalColours, NearestXtermColourAndTheChoiceOfDepth) {
    EXPECT_EQ(nearestXtermColour({0, 0, 0}), 16);
    EXPECT_EQ(nearestXtermColour({255, 255, 255}), 231);
    // The nearest cube level is 175, off by 5 in each channel, while the ramp's 168 is off by 2.
    EXPECT_EQ(nearestXtermColour({170, 170, 170}), 248);  // light grey: the grey ramp's 168
    EXPECT_EQ(nearestXtermColour({170, 85, 0}), 130);     // brown: cube (175, 95, 0)
    EXPECT_EQ(nearestXtermColour({85, 255, 85}), 83);     // light green: cube (95, 255, 95)
    EXPECT_EQ(colourDepthFromEnvironment("truecolor"), ColourDepth::trueColour);
    EXPECT_EQ(colourDepthFromEnvironment("24bit"), ColourDepth::trueColour);
    // An unset variable arrives as null and, like an unknown value, falls back to 256 colours.
    EXPECT_EQ(colourDepthFromEnvironment(nullptr), ColourDepth::xterm256);
    EXPECT_EQ(colourDepthFromEnvironment("yes"), ColourDepth::xterm256);
}

}  // namespace
}  // namespace glow
