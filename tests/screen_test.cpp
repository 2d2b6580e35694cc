/*
 * Checks the text and pixel operations of `Screen` through what can be read back: pixels, text
 * position, text colour and revision count. The fixture's tests start on a cleared screen in
 * graphics mode, print with `printLine`, and compare whole 8 x 8 cells with `drawnCell`. The tests
 * outside the fixture make their own `Screen`, because they need rejected calls, a screen not yet
 * in graphics mode, or a revision count they follow from a known point.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/screen/screen.h"
#include "tests/scenario.h"

namespace glow {
namespace {

using test::cellPixels;
using test::drawnCell;

// GoogleTest builds a new fixture object for each test, so no text colour, position or pixel
// carries over from one to the next. Tests that print without setting a position rely on
// `clearScreen` leaving it at row 1, column 1.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen.enterGraphicsMode();
        screen.clearScreen();
    }
    // Takes the column first, while `expectPosition` below takes the row first, as
    // `setTextPosition` does. Both count from 1.
    test::CellPixels cell(int column, int row) const { return cellPixels(screen.pixels(), column, row); }
    void expectPosition(int row, int column) const {
        EXPECT_EQ(screen.textRow(), row);
        EXPECT_EQ(screen.textColumn(), column);
    }
    Screen screen;
};

TEST_F(ScreenTest, FullBlockFillsTheFirstCellAndEndsTheLine) {
    EXPECT_EQ(screen.pixelAt(0, 0), 0);
    screen.printLine(std::string(1, static_cast<char>(219)));
    // No colour was set, so this also fixes 15 as the text colour a screen starts with.
    EXPECT_EQ(cell(1, 1), drawnCell(219, 15));
    EXPECT_EQ(screen.pixelAt(8, 0), 0);
    expectPosition(2, 1);
}

// A text of n characters from column c ends in column c + n - 1. From column 30, 11 characters end
// in column 40 and fit; from column 31 they would end in column 41, so the line is ended first and
// the text stands on row 6, which leaves the position on row 7. A text longer than a whole row
// cannot be helped by that and wraps instead.
TEST_F(ScreenTest, LineEndsAndLineFullColumn) {
    struct Case {
        int startColumn;
        std::size_t length;
        int row;
        int column;
    };
    // Where the position stands after printLine from row 5.
    const Case cases[] = {
        {1, 0, 6, 1},    // an empty text only ends the line
        {1, 37, 6, 1},   // fills columns 1..37
        {1, 40, 6, 1},   // ends exactly in column 40: one row down, not two
        {1, 41, 7, 1},   // wraps once inside the text, then ends the line
        {31, 11, 7, 1},  // does not fit: the line is ended first
        {30, 11, 6, 1},  // just fits
        {40, 1, 6, 1},
    };
    for (const Case& c : cases) {
        screen.clearScreen();
        screen.setTextPosition(5, c.startColumn);
        screen.printLine(std::string(c.length, 'A'));
        SCOPED_TRACE("from column " + std::to_string(c.startColumn) + ", " + std::to_string(c.length) +
                     " bytes");
        expectPosition(c.row, c.column);
    }
}

TEST_F(ScreenTest, TextThatDoesNotFitStartsOnTheNextRow) {
    screen.setTextPosition(5, 31);
    screen.printLine(std::string(11, 'A'));
    // Colour 0 on black is an empty cell whatever the glyph, so `drawnCell(0, 0)` stands for
    // "nothing drawn here".
    EXPECT_EQ(cell(31, 5), drawnCell(0, 0));
    EXPECT_EQ(cell(1, 6), drawnCell('A', 15));
    EXPECT_EQ(cell(11, 6), drawnCell('A', 15));
}

TEST_F(ScreenTest, SetTextRowKeepsTheColumnEvenWhenTheLineIsFull) {
    screen.setTextPosition(19, 1);
    screen.printLine("x");
    screen.setTextRow(20);
    expectPosition(20, 1);
    // The second round uses column 17, since after a printed line the column is 1 anyway and a
    // reset to 1 would not show.
    screen.setTextPosition(3, 17);
    screen.setTextRow(9);
    expectPosition(9, 17);
}

TEST_F(ScreenTest, PrintingOnRow24ScrollsTheTextAreaButNotRow25) {
    // Row 25 first: printing there scrolls the still empty area above.
    for (int row : {25, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}) {
        // The colour is the row number, so that after scrolling each block still tells which row
        // it was drawn on.
        screen.setTextPosition(row, 1);
        screen.setTextColour(row);
        screen.printLine(std::string(1, static_cast<char>(219)));
    }
    screen.setTextPosition(24, 1);
    screen.setTextColour(24);
    screen.printLine(std::string(1, static_cast<char>(219)));  // drawn on row 24, then scrolled up
    // One scroll moves rows 2..24 up to rows 1..23: row 1 now shows colour 2 and row 23 shows
    // colour 24, the block just printed. The block of colour 1 is gone.
    for (int row = 1; row <= 23; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(1, row), drawnCell(219, static_cast<ColourNumber>(row + 1)));
    }
    EXPECT_EQ(cell(1, 24), drawnCell(0, 0));
    EXPECT_EQ(cell(1, 25), drawnCell(219, 25));
    expectPosition(24, 1);
}

// The B, moved from row 2 to row 1, is the evidence of exactly one scroll. The line end on row 25
// leaves the position on row 24, not on row 25.
TEST_F(ScreenTest, PrintingOnRow25DrawsThereAndScrollsTheAreaAbove) {
    screen.setTextPosition(2, 1);
    screen.printLine("B");
    screen.setTextPosition(25, 1);
    screen.printLine("Z");
    EXPECT_EQ(cell(1, 25), drawnCell('Z', 15));
    EXPECT_EQ(cell(1, 1), drawnCell('B', 15));
    expectPosition(24, 1);
}

TEST_F(ScreenTest, GlyphsOverwriteTheWholeCellInAnyColour) {
    screen.setTextColour(143);
    screen.printLine(std::string(1, static_cast<char>(219)));
    EXPECT_EQ(cell(1, 1), drawnCell(219, 143));
    screen.setTextPosition(1, 1);
    screen.setTextColour(200);
    // A space in colour 200 must leave the cell all black: printing writes the background pixels
    // of a glyph too, or the full block underneath would stay visible.
    screen.printLine(" ");
    EXPECT_EQ(cell(1, 1), drawnCell(32, 0));
    screen.setTextPosition(1, 2);
    screen.printLine(std::string(1, static_cast<char>(127)));
    EXPECT_EQ(cell(2, 1), drawnCell(127, 200));
    EXPECT_EQ(screen.textColour(), 200);
}

// The captured block is a full cell of colour 15, so the xor flips the low four bits of each pixel
// under it and leaves the high four. A second xor with the same block must give back the screen as
// it was.
TEST_F(ScreenTest, XorTwiceRestoresAndActsOnAllEightBits) {
    screen.printLine(std::string(1, static_cast<char>(219)));
    PixelBlock block(80);
    screen.captureBlock(0, 0, 7, 7, block);
    EXPECT_EQ(block.width(), 8);
    EXPECT_EQ(block.height(), 8);
    // 64 pixels at one byte each and four bytes more; the 10 x 6 block further down gives 60 + 4 =
    // 64 in the same way.
    EXPECT_EQ(block.storedBytes(), 68u);

    const int colours[] = {10, 143, 169, 0};
    // Each is the colour above xor 15: 10 gives 5, 143 gives 128, 169 gives 166 and 0 gives 15.
    const int expected[] = {5, 128, 166, 15};
    for (std::size_t i = 0; i < 4; ++i) {
        screen.setTextPosition(10, 10);
        screen.setTextColour(colours[i]);
        screen.printLine(std::string(1, static_cast<char>(219)));
        const auto before = screen.pixels();
        // Text cell (10, 10) starts at pixel (10 - 1) * 8 = 72 in both directions and ends at 79,
        // so the block covers it exactly and pixel 80 stays black.
        screen.xorBlock(72, 72, block);
        EXPECT_EQ(screen.pixelAt(72, 72), expected[i]);
        EXPECT_EQ(screen.pixelAt(79, 79), expected[i]);
        EXPECT_EQ(screen.pixelAt(80, 72), 0);
        screen.xorBlock(72, 72, block);
        EXPECT_EQ(screen.pixels(), before);
    }
}

// Both corners belong to the block: 16..25 is 10 pixels wide and 16..21 is 6 high.
TEST_F(ScreenTest, CaptureTakesEitherCornerOrder) {
    screen.setTextPosition(3, 3);
    screen.printLine("Q");
    PixelBlock forward(200);
    PixelBlock backward(200);
    screen.captureBlock(16, 16, 25, 21, forward);
    screen.captureBlock(25, 21, 16, 16, backward);
    EXPECT_EQ(forward.width(), 10);
    EXPECT_EQ(forward.height(), 6);
    EXPECT_EQ(forward.storedBytes(), 64u);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(forward.pixel(x, y), screen.pixelAt(16 + x, 16 + y));
            EXPECT_EQ(backward.pixel(x, y), forward.pixel(x, y));
        }
    }
}

// Reading outside the screen is answered, not rejected as drawing there is. No colour is negative,
// so -1 cannot be mistaken for one.
TEST_F(ScreenTest, PixelsOffTheScreenReadAsMinusOne) {
    EXPECT_EQ(screen.pixelAt(320, 0), -1);
    EXPECT_EQ(screen.pixelAt(0, -1), -1);
    EXPECT_EQ(screen.pixelAt(-1, 0), -1);
    EXPECT_EQ(screen.pixelAt(0, 200), -1);
    EXPECT_EQ(screen.pixelAt(319, 199), 0);
}

TEST_F(ScreenTest, ClearScreenKeepsTheTextColour) {
    screen.setTextColour(77);
    screen.setTextPosition(7, 9);
    screen.printLine("W");
    screen.clearScreen();
    EXPECT_EQ(screen.textColour(), 77);
    expectPosition(1, 1);
    for (ColourNumber pixel : screen.pixels())
        ASSERT_EQ(pixel, 0);
}

TEST(ScreenRejects, EveryCallOutOfRangeNamingOperationAndValue) {
    Screen screen;
    screen.enterGraphicsMode();
    PixelBlock sprite(80);
    // This capture has to succeed first: it gives `sprite` the 8 x 8 size that the `xorBlock`
    // cases and their messages depend on.
    screen.captureBlock(0, 0, 7, 7, sprite);
    PixelBlock small(67);
    struct Case {
        const char* expectedMessage;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"setTextColour: colour 256 is outside 0..255", [&] { screen.setTextColour(256); }},
        {"setTextColour: colour -1 is outside 0..255", [&] { screen.setTextColour(-1); }},
        {"setTextPosition: row 0 is outside 1..25", [&] { screen.setTextPosition(0, 1); }},
        {"setTextPosition: row 26 is outside 1..25", [&] { screen.setTextPosition(26, 1); }},
        {"setTextPosition: column 41 is outside 1..40", [&] { screen.setTextPosition(1, 41); }},
        {"setTextPosition: column 0 is outside 1..40", [&] { screen.setTextPosition(1, 0); }},
        {"setTextRow: row 0 is outside 1..25", [&] { screen.setTextRow(0); }},
        {"xorBlock: a 8 x 8 block at (313, 0) does not lie wholly on the screen",
         [&] { screen.xorBlock(313, 0, sprite); }},
        {"xorBlock: a 8 x 8 block at (0, 193) does not lie wholly on the screen",
         [&] { screen.xorBlock(0, 193, sprite); }},
        {"xorBlock: a 8 x 8 block at (-1, 0) does not lie wholly on the screen",
         [&] { screen.xorBlock(-1, 0, sprite); }},
        {"captureBlock: a 8 x 8 block needs 68 bytes but the buffer holds 67",
         [&] { screen.captureBlock(0, 0, 7, 7, small); }},
        {"captureBlock: x2 320 is outside 0..319", [&] { screen.captureBlock(0, 0, 320, 7, sprite); }},
        {"captureBlock: y1 -1 is outside 0..199", [&] { screen.captureBlock(0, -1, 7, 7, sprite); }},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "not rejected: " << c.expectedMessage;
        } catch (const ScreenError& error) {
            // Only `ScreenError` counts as a rejection; any other exception leaves the loop and
            // fails the test.
            EXPECT_STREQ(error.what(), c.expectedMessage);
        }
    }
    // The largest block that fits still lies on the screen.
    EXPECT_NO_THROW(screen.xorBlock(312, 192, sprite));
}

// `enterGraphicsMode` is left out on purpose here: drawing needs it to have been called before.
TEST(ScreenRejects, CallsBeforeGraphicsMode) {
    Screen screen;
    EXPECT_THROW(screen.printLine("A"), ScreenError);
    EXPECT_THROW(screen.clearScreen(), ScreenError);
}

TEST(ScreenChanges, RevisionGrowsWithEveryDrawingOperation) {
    Screen screen;
    screen.enterGraphicsMode();
    PixelBlock block(80);
    screen.captureBlock(0, 0, 7, 7, block);
    // Read after the capture, so the test says nothing about whether capturing counts as a change.
    std::uint64_t last = screen.revision();
    const std::function<void()> drawing[] = {[&] { screen.printLine("A"); }, [&] { screen.clearScreen(); },
                                             [&] { screen.xorBlock(0, 0, block); }};
    for (const auto& draw : drawing) {
        draw();
        EXPECT_GT(screen.revision(), last);
        // Moves the mark along, so that each operation has to raise the count by itself.
        last = screen.revision();
    }
    // Setting the colour or position and reading a pixel change nothing on the screen, so the
    // count must stand still.
    screen.setTextColour(3);
    screen.setTextPosition(2, 2);
    (void)screen.pixelAt(0, 0);
    EXPECT_EQ(screen.revision(), last);
}

}  // namespace
}  // namespace glow
