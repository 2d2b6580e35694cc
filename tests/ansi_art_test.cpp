// Boards as ANSI art and terminal text: both read back to the same board,
// the art renders in the board's colours in Debian's ansilove, and art from
// other editors is read as the board's nearest picture.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/boards/ansi_art.h"
#include "platform/hosts/posix/board_file.h"
#include "platform/screen/reference_data.h"
#include "platform/text/utf8.h"
#include "tests/boards.h"
#include "tests/posix/temporary_folder.h"

namespace glow {
namespace {

constexpr std::string_view kDate = "20261221";

// The added board holds cells a reader could mix up by their looks: glyphs 32 and 255 both draw
// blank, and the colour of a blank cannot be seen. The last one, in column 40, is a blank at a
// row's end.
std::vector<test::NamedBoard> boardsWithLookAlikes() {
    auto boards = test::sampleBoards();
    Board lookAlikes;
    lookAlikes.at(1, 1) = {255, 40};
    lookAlikes.at(2, 1) = {65, 31};
    lookAlikes.at(3, 1) = {32, 100};
    lookAlikes.at(40, 2) = {32, 7};
    boards.push_back({"look-alikes", lookAlikes});
    return boards;
}

// One reader takes both forms and no argument says which it is given, so it has to tell them apart
// by their content.
TEST(AnsiArt, ReadsBackAsTheSameBoard) {
    for (const auto& [name, board] : boardsWithLookAlikes()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(boardOfAnsiArt(ansiArtOfBoard(board, kDate)), board);
        EXPECT_EQ(boardOfAnsiArt(terminalTextOfBoard(board)), board);
    }
}

TEST(AnsiArt, OpensFromFilesOfEitherForm) {
    const TemporaryFolder folder;
    const Board board = test::randomBoard(5);
    // The unnamed stream is closed at the end of its statement, so the file is complete before it
    // is read. Binary mode keeps the bytes as written, line ends included.
    std::ofstream(folder.path() / "art.ans", std::ios::binary) << ansiArtOfBoard(board, kDate);
    std::ofstream(folder.path() / "art.txt", std::ios::binary) << terminalTextOfBoard(board);
    EXPECT_EQ(readBoardFile(folder.path() / "art.ans").board, board);
    EXPECT_EQ(readBoardFile(folder.path() / "art.txt").board, board);
}

// The casts to unsigned come first because a plain char may be signed, and a byte such as 90 would
// then spread ones over the high byte. The bytes 40 01, in hex, give 0140, which is 320.
std::uint16_t littleEndian16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// The record is the last 128 bytes, with the byte 1A before it, so the art is everything but the
// last 129 bytes, and that is the size the record must state.
TEST(AnsiArt, EndsWithASauceRecordFor40By23CellsInThe8By8Font) {
    const std::string art = ansiArtOfBoard(test::randomBoard(6), kDate);
    // Stops here on shorter output, where the unsigned subtractions below would wrap.
    ASSERT_GT(art.size(), 129U);
    const std::string_view record = std::string_view(art).substr(art.size() - 128);
    EXPECT_EQ(art[art.size() - 129], '\x1a');
    EXPECT_EQ(record.substr(0, 7), "SAUCE00");
    EXPECT_EQ(record.substr(82, 8), kDate);
    // Four bytes, low half first. The high half is widened to unsigned 32 bits before the shift,
    // so its top bit cannot land in an int's sign.
    const std::uint32_t fileSize = littleEndian16(record, 90) | std::uint32_t{littleEndian16(record, 92)}
                                                                    << 16;
    EXPECT_EQ(fileSize, art.size() - 129);
    EXPECT_EQ(record[94], 1);  // character data
    EXPECT_EQ(record[95], 1);  // ANSi
    EXPECT_EQ(littleEndian16(record, 96), 40);
    EXPECT_EQ(littleEndian16(record, 98), 23);
    EXPECT_EQ(record[105] & 0x06, 0x02);  // 8-pixel letter spacing
    // Reads up to the first zero byte after the name. Were there none in the record, the reading
    // would still stop at the zero that ends `art`, since the record is its tail.
    EXPECT_EQ(std::string(record.substr(106).data()), "IBM VGA50");
}

// The art writes the first 16 colours as SGR numbers, with 1 for bright, and others as ESC [ 1 ; r
// ; g ; b t. The terminal text gives the 16-colour number first and the 24-bit colour after it, so
// a terminal that knows both ends up with the exact one. Colour 100 has no such number and gets
// the 24-bit form alone.
TEST(AnsiArt, SpeaksEachFormsColours) {
    Board board;
    board.at(1, 1) = {65, 4};    // red: SGR 31
    board.at(2, 1) = {66, 12};   // bright red
    board.at(3, 1) = {67, 100};  // 24-bit
    const std::string art = ansiArtOfBoard(board, kDate);
    EXPECT_NE(art.find("\x1b[0;31mA\x1b[0;1;31mB\x1b[1;"), std::string::npos);
    EXPECT_EQ(art.find("38;2"), std::string::npos);
    EXPECT_NE(art.find("C\r\n\r\n"), std::string::npos);  // blank cells at a row's end are left out

    const std::string text = terminalTextOfBoard(board);
    EXPECT_NE(text.find("\x1b[0;40;48;2;0;0;0;31;38;2;170;0;0mA\x1b[0;40;48;2;0;0;0;91;38;2;255;85;85mB"
                        "\x1b[0;40;48;2;0;0;0;38;2;"),
              std::string::npos);
    // The board's letters are capitals, so a small t could come only from the art's 24-bit
    // sequence, which ends in one.
    EXPECT_EQ(text.find('t'), std::string::npos);
    // Blank rows are written too: this board uses one row and still gives 23 lines.
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(lines, 23U);

    // All four cells share a colour, so no colour sequence comes between them and they can be
    // searched for as one string.
    Board glyphs;
    glyphs.at(1, 1) = {219, 15};
    glyphs.at(2, 1) = {176, 15};
    glyphs.at(3, 1) = {255, 15};
    glyphs.at(4, 1) = {127, 15};
    const std::vector<char32_t> characters = decodeUtf8(terminalTextOfBoard(glyphs));
    const std::u32string shown(characters.begin(), characters.end());
    EXPECT_NE(shown.find(U"\u2588\u2591\u00a0\u2302"), std::u32string::npos);
}

// Debian's ansilove renders a file as its SAUCE record says (40 columns),
// or as 80 columns in the same 8 x 8 font; its font differs from the
// board's in a few glyphs, so the colours are compared, cell by cell.
TEST(AnsiArt, AnsiloveShowsEveryCellInItsBoardColour) {
    const std::string ansilove = GLOW_ANSILOVE;
    if (ansilove.empty()) GTEST_SKIP() << "ansilove is not installed (scripts/packages-test.txt)";
    const TemporaryFolder folder;
    const auto palette = widenPalette(kDefaultPalette);
    for (const auto& [name, board] : boardsWithLookAlikes()) {
        for (const std::string width : {"-S", "-f 80x50"}) {
            SCOPED_TRACE(name + " " + width);
            const auto art = folder.path() / (name + ".ans");
            const auto picture = folder.path() / (name + ".png");
            std::ofstream(art, std::ios::binary) << ansiArtOfBoard(board, kDate);
            // The paths are quoted for the shell, but `width` is not, so that "-f 80x50" arrives
            // as two arguments.
            const std::string command =
                ansilove + " -q " + width + " '" + art.string() + "' -o '" + picture.string() + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;

            png_image image{};
            // libpng needs the version set before the reading begins, and the format before
            // PNG_IMAGE_SIZE, which works out the buffer from it: three bytes a pixel here, rows
            // packed without padding.
            image.version = PNG_IMAGE_VERSION;
            ASSERT_TRUE(png_image_begin_read_from_file(&image, picture.c_str()));
            image.format = PNG_FORMAT_RGB;
            std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
            ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
            ASSERT_EQ(image.width, width == "-S" ? 320U : 640U);
            const ScreenPixels drawn = test::drawnBoard(board);
            int wrong = 0;
            for (int row = 1; row <= kBoardRows; ++row) {
                for (int column = 1; column <= kBoardColumns; ++column) {
                    std::vector<Rgb8> expected;
                    std::vector<Rgb8> shown;
                    for (int y = (row - 1) * 8; y < row * 8; ++y) {
                        for (int x = (column - 1) * 8; x < column * 8; ++x) {
                            const ColourNumber pixel = drawn[pixelIndex(x, y)];
                            if (pixel != 0) expected.push_back(palette[pixel]);
                            // The picture may be shorter than the board. Cells below its end count
                            // as showing nothing, which is right for blank ones and fails for
                            // those that should have drawn pixels.
                            if (static_cast<png_uint_32>(y) >= image.height) continue;
                            const std::size_t at =
                                3 * (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x));
                            const Rgb8 colour{rgb[at], rgb[at + 1], rgb[at + 2]};
                            if (colour != Rgb8{0, 0, 0}) shown.push_back(colour);
                        }
                    }
                    const auto only = [](const std::vector<Rgb8>& colours) {
                        return colours.empty() || std::all_of(colours.begin(), colours.end(),
                                                              [&](Rgb8 c) { return c == colours.front(); });
                    };
                    // A cell passes when both pictures leave it black, or when its lit pixels in
                    // the file are all of one colour and that is the board's. How many pixels are
                    // lit is not compared, since the fonts differ.
                    const bool same = expected.empty() == shown.empty() && only(shown) &&
                                      (expected.empty() || expected.front() == shown.front());
                    // The first five wrong cells are described, but `wrong` goes on counting, so
                    // the check after the loops reports the full number.
                    if (!same && wrong++ < 5) {
                        ADD_FAILURE() << "cell (" << column << ", " << row << "), colour "
                                      << int{board.at(column, row).colour} << ", glyph "
                                      << int{board.at(column, row).glyph} << ": not shown in its colour";
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Builds the byte 1A and a 128-byte record. The 75 blanks bring the date to offset 82, and the
// columns land at 96, low byte first: 80 is 50 00 in hex. The size field and the row count stay
// zero, so art with this record does not state its height.
std::string sauceFor(int columns) {
    std::string record = "\x1aSAUCE00";
    record.append(35 + 20 + 20, ' ');
    record += "20260101";
    record.append(4, '\0');
    record += "\x01\x01";
    record += static_cast<char>(columns & 0xff);
    record += static_cast<char>(columns >> 8);
    record.append(128 - 7 - 75 - 8 - 4 - 2 - 2 + 1 - 1, '\0');
    return record;
}

std::string rowsOf(int rows, const std::string& row) {
    std::string art;
    for (int i = 0; i < rows; ++i)
        art += row + "\r\n";
    return art;
}

// The added 1 steps over the byte 1A that comes before the record.
std::string sauceFor(int columns, int rows) {
    std::string record = sauceFor(columns);
    record[1 + 98] = static_cast<char>(rows & 0xff);
    record[1 + 99] = static_cast<char>(rows >> 8);
    return record;
}

// Art from other editors: the cells the board has room for, in the board's
// nearest colours, what it cannot show as near as it can be, and the note
// saying what was left out or changed.
TEST(AnsiArtOfOtherEditors, GivesTheBoardsNearestPicture) {
    // The y fills column 80 and the z wraps to row 2. The width of the art decides where it wraps,
    // not the board's 40 columns.
    const std::string wide80 = std::string(79, 'x') + "yz" + sauceFor(80);
    // Each case names one cell to look at, column first, both from 1. In the case with the
    // question mark, 5, the euro sign and the blank take columns 1 to 3 and the emoji 4 and 5, so
    // the exclamation mark is in 6. The text with DOS's end of file is split in two literals
    // because \x1ab would be read as one hex escape.
    const struct {
        const char* name;
        std::string art;
        int column;
        int row;
        BoardCell cell;
        // Without a value the note is not checked; an empty string demands that there is none.
        std::optional<std::string> note = std::nullopt;
    } cases[] = {
        {"plain text", "Hi\r\nyou", 1, 2, {'y', 7}},
        {"LF alone", "Hi\nyou", 3, 2, {'u', 7}},
        {"80 columns: the 81st character is on row 2", wide80, 1, 2, {'z', 7}},
        {"a CR LF after a full row of 80 leaves a row empty", std::string(80, 'a') + "\r\nb", 1, 3, {'b', 7}},
        {"no SAUCE record: 80 columns", std::string(80, 'a') + "b", 1, 2, {'b', 7}},
        {"beyond column 40: left out", std::string(41, 'a') + "\r\nq", 1, 2, {'q', 7}},
        {"SGR with bold", "\x1b[1;32mG", 1, 1, {'G', 10}},
        {"bright by SGR 90", "\x1b[94mG", 1, 1, {'G', 9}},
        {"SGR 0 resets to grey", "\x1b[1;31m\x1b[0mG", 1, 1, {'G', 7}},
        {"black becomes the nearest colour", "\x1b[30mG", 1, 1, {'G', 176}},
        {"24-bit colour of the palette", "\x1b[1;0;0;170tG", 1, 1, {'G', 1}},
        {"24-bit white is 31", "\x1b[1;255;255;255tG", 1, 1, {'G', 31}},
        {"24-bit colour off the palette: the nearest", "\x1b[38;2;250;2;3mG", 1, 1, {'G', 40}},
        {"xterm's 256 colours", "\x1b[38;5;196mG", 1, 1, {'G', 40}},
        {"a blank on a coloured background: a full block", "\x1b[44m ", 1, 1, {219, 1}},
        {"cursor forward", "\x1b[5CG", 6, 1, {'G', 7}},
        {"cursor position", "\x1b[3;4HG", 4, 3, {'G', 7}},
        {"tab", "\tG", 9, 1, {'G', 7}},
        {"modes are ignored", "\x1b[?7h\x1b[2JG", 1, 1, {'G', 7}},
        {"code page 437 bytes", "\xdb\xb0", 2, 1, {176, 7}},
        {"UTF-8 text", "\xe2\x96\x88\xe2\x96\x91", 2, 1, {176, 7}},
        {"UTF-8 of a glyph the board lacks: its stand-in", "\xe2\x98\xba", 1, 1, {'o', 7}},
        {"text after DOS's end of file is not read",
         "a\x1a"
         "b",
         2,
         1,
         {32, 15}},
        {"80 x 50 by its SAUCE record",
         rowsOf(50, std::string(79, 'x')) + sauceFor(80, 50),
         40,
         23,
         {'x', 7},
         "80 x 50 art: the left 40 x 23 shown"},
        {"wider",
         rowsOf(10, std::string(60, 'x')),
         40,
         10,
         {'x', 7},
         "60 x 10 art: the left 40 columns shown"},
        {"longer", rowsOf(30, "x"), 1, 23, {'x', 7}, "1 x 30 art: the top 23 rows shown"},
        {"blanks beyond the board are nothing left out",
         "x" + std::string(70, ' ') + rowsOf(30, ""),
         1,
         1,
         {'x', 7},
         ""},
        {"card suits as their stand-ins",
         "\x03\x04\x05\x06",
         4,
         1,
         {'^', 7},
         "4 cells changed: \u2665 as v, \u2666 as *, \u2663 as %, \u2660 as ^"},
        {"UTF-8 that code page 437 lacks: a question mark, an emoji two columns wide",
         "5\xe2\x82\xac \xf0\x9f\x98\x80!",
         6,
         1,
         {'!', 7},
         "2 cells changed: \u20ac (U+20AC) as ?, \U0001f600 (U+1F600) as ?"},
        {"an emoji with its joiners and skin tone is one character",
         "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\xe2\x80\x8d\xe2\x99\x80\xef\xb8\x8f!",
         3,
         1,
         {'!', 7},
         "1 cell changed: \U0001f44d (U+1F44D) as ?"},
        {"UTF-8 with box drawing and an emoji",
         "\xe2\x94\x8c\xf0\x9f\x8e\xa8",
         1,
         1,
         {218, 7},
         "1 cell changed: \U0001f3a8 (U+1F3A8) as ?"},
        {"CR alone ends lines", "ab\rcd\r", 2, 2, {'d', 7}, ""},
        {"blinking is iCE colours' bright background", "\x1b[5;44m ", 1, 1, {219, 9}, ""},
        {"SGR 25 ends it", "\x1b[5;44m\x1b[25m ", 1, 1, {219, 1}, ""},
        {"dark text on a light background: the nearest colour that shows",
         "\x1b[30;47mA",
         1,
         1,
         {'A', 8},
         ""},
        {"a dark upper half block: the light lower half", "\x1b[30;47m\xdf", 1, 1, {220, 7}, ""},
        {"a dark full block on a light background: blank", "\x1b[30;47m\xdb", 1, 1, {}, ""},
        {"light text on light: its own colour", "\x1b[1;33;47mA", 1, 1, {'A', 14}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BoardReading reading = readAnsiArt(c.art);
        EXPECT_EQ(reading.board.at(c.column, c.row), c.cell);
        if (c.note) {
            EXPECT_EQ(reading.note, *c.note);
        }
    }
    // The program's own art must read back with nothing left out or changed, whichever glyph it
    // holds.
    EXPECT_EQ(readAnsiArt(ansiArtOfBoard(test::allGlyphsBoard(), kDate)).note, "");
}

// However far a file moves the cursor, nothing lands outside the board: a
// row counted past what an int holds once wrapped to below the board's
// first cell.
TEST(AnsiArtOfOtherEditors, ACursorMovedFarAwayKeepsNothingPastTheBoard) {
    const auto repeated = [](std::string_view piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    // 21,476 times 99,999 is 2,147,578,524, the first multiple past the largest 32-bit int,
    // 2,147,483,647; 42,952 times passes 2^32 as well. In the saved case ESC [ s keeps the far
    // place, ESC [ H goes home and ESC [ u returns, so the x belongs far down and not in the first
    // cell.
    const struct {
        const char* name;
        std::string art;
    } cases[] = {
        {"down by 99999, 21,476 times", repeated("\x1b[99999B", 21'476) + "x"},
        {"down by 99999, 42,952 times", repeated("\x1b[99999B", 42'952) + "x"},
        {"down, then forward far", repeated("\x1b[99999B", 30'000) + repeated("\x1b[99999C", 30'000) + "x"},
        {"a saved place far down", repeated("\x1b[99999B", 30'000) + "\x1b[s\x1b[H\x1b[ux"},
        {"far down, then a line end", repeated("\x1b[99999B", 30'000) + "\r\nx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty board means the x is dropped, not moved to the nearest row.
        EXPECT_EQ(boardOfAnsiArt(c.art), Board{});
    }
}

TEST(AnsiArtOfOtherEditors, SaysWhatItCannotRead) {
    // The causes are parts of the message, found anywhere in it. Offsets count from 0 and point at
    // the ESC that begins a sequence, not at the place where the input ends. The first text gives
    // its length because a string made from the literal alone would stop at the zero byte.
    const struct {
        std::string art;
        const char* cause;
    } cases[] = {
        {std::string("a\0b", 3), "the byte 0x00 at offset 1 is a control character that no cell shows"},
        {"\x1b", "the escape sequence at offset 0 is cut short"},
        {"ab\x1b[1;3", "the escape sequence at offset 2 is cut short"},
        {"\x1b(B", "is not a control sequence (ESC [) of ANSI art"},
        {"\x1b[1\x01m", "holds the byte 0x01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        try {
            boardOfAnsiArt(c.art);
            // Reached only if the reading threw nothing; an exception of another type leaves the
            // loop and fails the test as well.
            ADD_FAILURE() << "read";
        } catch (const BoardFormatError& error) {
            EXPECT_NE(std::string(error.what()).find(c.cause), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace glow
