// What the hosts draw and feed from the shared layer: the pointer's strokes
// as gestures, the pickers' model and picture, and the board in words.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gestures/board_words.h"
#include "platform/gestures/pickers.h"
#include "platform/gestures/pointer_stroke.h"
#include "tests/queued_entries.h"

namespace glow {
namespace {

using Button = PointerStroke::Button;

// Converts each gesture to the entry type drain returns, so a case can compare whole queues, order
// included.
std::vector<QueuedEntry> gestures(std::vector<Gesture> list) { return {list.begin(), list.end()}; }

// Each case runs on its own pointer and queue, and the whole queue must match. An empty expected
// list therefore means the events queued nothing at all.
TEST(PointerStroke, ClicksDragsAndTheSecondButton) {
    const struct Case {
        const char* name;
        std::function<void(PointerStroke&, InputQueue&)> events;
        std::vector<QueuedEntry> expected;
    } cases[] = {
        {"down and up in one cell: a click",
         [](PointerStroke& p, InputQueue& q) {
             p.press(Button::main, BoardPosition{5, 5}, q);
             p.release(q);
         },
         gestures({Click{{5, 5}}})},
        {"into other cells: a drag from the first, continued",
         [](PointerStroke& p, InputQueue& q) {
             p.press(Button::main, BoardPosition{5, 5}, q);
             p.move(BoardPosition{5, 5}, q);
             // Leaving the first cell starts the drag, whose first piece carries that cell too and
             // is marked false. Later pieces hold only new cells and are marked true. The release
             // then adds no click.
             p.move(BoardPosition{6, 5}, q);
             p.move(BoardPosition{6, 6}, q);
             p.release(q);
         },
         gestures({Drag{{{5, 5}, {6, 5}}, false}, Drag{{{6, 6}}, true}})},
        {"faster than the host reads: the cells between",
         [](PointerStroke& p, InputQueue& q) {
             p.press(Button::main, BoardPosition{1, 1}, q);
             // One move spans four columns and two rows, so the row advances half a cell per
             // column: 1.5, 2, 2.5 and 3 give rows 2, 2, 3 and 3, with halves going towards the
             // target.
             p.move(BoardPosition{5, 3}, q);
         },
         gestures({Drag{{{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}}, false}})},
        {"off the board and back: no line across",
         [](PointerStroke& p, InputQueue& q) {
             p.press(Button::main, BoardPosition{1, 1}, q);
             p.move(BoardPosition{2, 1}, q);
             // No position breaks the line, so (9, 9) comes alone and not joined to (2, 1), yet it
             // still continues the same drag.
             p.move(std::nullopt, q);
             p.move(BoardPosition{9, 9}, q);
         },
         gestures({Drag{{{1, 1}, {2, 1}}, false}, Drag{{{9, 9}}, true}})},
        {"away and back to the first cell: still a click",
         [](PointerStroke& p, InputQueue& q) {
             p.press(Button::main, BoardPosition{3, 3}, q);
             // Leaving the board is not entering another cell: no drag begins, and a release back
             // on the first cell still clicks.
             p.move(std::nullopt, q);
             p.move(BoardPosition{3, 3}, q);
             p.release(q);
         },
         gestures({Click{{3, 3}}})},
        {"let go elsewhere, off the board: nothing",
         [](PointerStroke& p, InputQueue& q) {
             p.press(Button::main, BoardPosition{3, 3}, q);
             p.move(std::nullopt, q);
             p.release(q);
         },
         {}},
        {"pressed off the board: nothing",
         [](PointerStroke& p, InputQueue& q) {
             // A press without a cell starts no stroke, so the move onto the board and the release
             // have nothing to continue.
             p.press(Button::main, std::nullopt, q);
             p.move(BoardPosition{4, 4}, q);
             p.release(q);
         },
         {}},
        {"the second button copies at once",
         [](PointerStroke& p, InputQueue& q) {
             p.press(Button::second, BoardPosition{7, 8}, q);
         },
         gestures({SecondClick{{7, 8}}})},
        {"held still in its first cell: a copy, and the rest of the stroke does nothing",
         [](PointerStroke& p, InputQueue& q) {
             p.press(Button::main, BoardPosition{4, 2}, q);
             p.move(BoardPosition{4, 2}, q);
             // The hold answers with the second button's gesture for the first cell and uses up
             // the stroke, so the move to (6, 2) starts no drag and the release gives no click.
             p.hold(q);
             p.move(BoardPosition{6, 2}, q);
             p.release(q);
         },
         gestures({SecondClick{{4, 2}}})},
        {"held once the drag began, or off its first cell: no copy",
         [](PointerStroke& p, InputQueue& q) {
             p.press(Button::main, BoardPosition{4, 2}, q);
             p.move(BoardPosition{5, 2}, q);
             p.hold(q);
             p.release(q);
             p.press(Button::main, BoardPosition{8, 8}, q);
             p.move(std::nullopt, q);
             p.hold(q);
             p.release(q);
             // With no stroke under way a hold is ignored, just as it is after a drag has begun or
             // while the pointer is off the board.
             p.hold(q);
         },
         gestures({Drag{{{4, 2}, {5, 2}}, false}})},
        {"a lost pointer ends the stroke",
         [](PointerStroke& p, InputQueue& q) {
             p.press(Button::main, BoardPosition{3, 3}, q);
             p.cancel();
             p.release(q);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointerStroke pointer;
        InputQueue queue;
        c.events(pointer, queue);
        EXPECT_EQ(drain(queue), c.expected);
    }
}

TEST(PointerStroke, TheBoardsCellsOnTheScreen) {
    EXPECT_EQ(boardCellAtPixel(0, 0), (BoardPosition{1, 1}));
    EXPECT_EQ(boardCellAtPixel(319, 183), (BoardPosition{40, 23}));
    // Cells are 8 by 8 pixels and counted from 1: 95 / 8 + 1 is column 12, and 40 / 8 + 1 is row
    // 6.
    EXPECT_EQ(boardCellAtPixel(95, 40), (BoardPosition{12, 6}));
    // Row 184 would be the 24th line of cells, below the board. The -1 needs a test of its own
    // because integer division takes -1 / 8 to 0, which would pass for column 1.
    for (const auto& [x, y] : {std::pair{0, 184}, std::pair{100, 199}, std::pair{-1, 0}, std::pair{320, 0}})
        EXPECT_FALSE(boardCellAtPixel(x, y)) << x << ", " << y;
}

TEST(Pickers, OneKeyOpensEachInTurn) {
    Pickers pickers;
    pickers.cycle(std::nullopt);
    EXPECT_FALSE(pickers.isOpen()) << "not while the editor does not wait for a key";
    pickers.cycle(BoardCell{65, 4});
    ASSERT_TRUE(pickers.isOpen());
    EXPECT_EQ(pickers.kind(), Pick::Kind::glyph);
    EXPECT_EQ(pickers.chosen(), 65);
    EXPECT_EQ(pickers.marked(), 65);
    // The choice starts from the cell handed to each call: its glyph in the first picker, its
    // colour in the second. A third call closes.
    pickers.cycle(BoardCell{65, 4});
    EXPECT_EQ(pickers.kind(), Pick::Kind::colour);
    EXPECT_EQ(pickers.chosen(), 4);
    pickers.cycle(BoardCell{65, 4});
    EXPECT_FALSE(pickers.isOpen());
    EXPECT_EQ(pickerItems(Pick::Kind::glyph).size(), 224u);
    // 241 is 15 colours from 1 to 15 and 226 from 20 to 245. At 16 to a row that leaves a single
    // colour in the sixteenth row.
    EXPECT_EQ(pickerItems(Pick::Kind::colour).size(), 241u);
    EXPECT_EQ(pickerRows(Pick::Kind::glyph), 14);
    EXPECT_EQ(pickerRows(Pick::Kind::colour), 16);
}

TEST(Pickers, TheKeysChooseTakeAndClose) {
    const KeyText left = extendedKey(scan::kLeft);
    const KeyText right = extendedKey(scan::kRight);
    const KeyText up = extendedKey(scan::kUp);
    const KeyText down = extendedKey(scan::kDown);
    const struct Case {
        const char* name;
        std::vector<KeyText> keys;
        int chosen;
        BoardCell current;
        bool colours;
    } cases[] = {
        {"arrows move over the grid", {right, right, down}, 50, {32, 15}, false},
        {"and stop at its edges", {left, up, up}, 32, {32, 15}, false},
        {"at the last glyph", {right, down}, 255, {255, 15}, false},
        {"down into the colours' short last row", {down, down}, 245, {65, 230}, true},
        {"15 is next to 20", {right}, 20, {65, 15}, true},
        {"other keys do nothing", {"R", "+", " "}, 65, {65, 15}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pickers pickers;
        pickers.cycle(c.current);
        // A second cycle moves from the glyphs to the colours. There 230 is item 225, in row 14,
        // column 1 counted from 0; below it the last row has only column 0, so Down settles on
        // 245.
        if (c.colours) pickers.cycle(c.current);
        // Arrows and unknown keys return no pick; from 32, two steps right and one row of 16 down
        // make 50.
        for (const KeyText& key : c.keys)
            EXPECT_FALSE(pickers.press(key));
        EXPECT_EQ(pickers.chosen(), c.chosen);
        EXPECT_TRUE(pickers.isOpen());
    }
    Pickers pickers;
    pickers.cycle(BoardCell{65, 4});
    pickers.press(characterKey(9));
    EXPECT_EQ(pickers.kind(), Pick::Kind::colour) << "Tab goes to the other picker";
    pickers.press(right);
    // Tab started the colour picker on the cell's own colour 4, so one step right makes Enter's
    // pick 5.
    EXPECT_EQ(pickers.press(characterKey(13)), (Pick{Pick::Kind::colour, 5}));
    EXPECT_FALSE(pickers.isOpen()) << "Enter takes and closes";
    pickers.cycle(BoardCell{65, 4});
    EXPECT_FALSE(pickers.press(characterKey(27)));
    EXPECT_FALSE(pickers.isOpen()) << "Escape closes";
}

TEST(Pickers, ThePointerHitsAnItem) {
    Pickers pickers;
    pickers.cycle(BoardCell{65, 4});
    EXPECT_EQ(pickers.itemAt(0, 0), 32);
    // Items are 10 by 10 pixels, 16 to a row: (159, 139) is column 15, row 13, so item 223, which
    // is glyph 32 + 223 = 255.
    EXPECT_EQ(pickers.itemAt(159, 139), 255);
    EXPECT_EQ(pickers.itemAt(15, 5), 33);
    EXPECT_FALSE(pickers.itemAt(160, 0));
    EXPECT_FALSE(pickers.itemAt(0, 140)) << "the caption";
    EXPECT_FALSE(pickers.itemAt(-1, 0));
    pickers.cycle(BoardCell{65, 4});
    EXPECT_EQ(pickers.itemAt(0, 150), 245);
    EXPECT_FALSE(pickers.itemAt(10, 150)) << "beyond the last colour";
    // A refused value leaves the picker open on its kind, so the next take can still succeed.
    EXPECT_EQ(pickers.take(19), std::nullopt) << "no colour a cell holds";
    EXPECT_EQ(pickers.take(20), (Pick{Pick::Kind::colour, 20}));
    EXPECT_FALSE(pickers.isOpen());
}

// The same picture in every host: each glyph in colour 15, the current
// cell's framed in 15, the chosen one in 14, the choice named below.
TEST(Pickers, ThePictureIsDrawnWithTheProgramsGlyphsAndPalette) {
    Pickers pickers;
    pickers.cycle(BoardCell{219, 4});
    pickers.press(extendedKey(scan::kRight));
    const PickerPicture glyphs = pickers.picture();
    ASSERT_EQ(glyphs.width, 160);
    ASSERT_EQ(glyphs.height, 150);
    // Glyph 219 is item 187, which is row 11, column 11, so its square starts at pixel (110, 110).
    const int fullBlock = 219 - 32;
    const int left = fullBlock % 16 * 10;
    const int top = fullBlock / 16 * 10;
    // The glyph fills pixels 1 to 8 of its 10-pixel square. The outermost pixels are left for the
    // frame, which is why the corners checked below show frame colours.
    for (int y = 1; y <= 8; ++y) {
        for (int x = 1; x <= 8; ++x)
            EXPECT_EQ(glyphs.at(left + x, top + y), 15);
    }
    EXPECT_EQ(glyphs.at(left, top), 15) << "the current cell's glyph";
    EXPECT_EQ(glyphs.at(left + 10, top), 14) << "the chosen one";
    EXPECT_EQ(glyphs.at(0, 0), 0);
    // "Glyph 220" from the font: its G's top row.
    EXPECT_EQ(glyphs.at(3, 141), 15);

    pickers.cycle(BoardCell{219, 4});
    const PickerPicture colours = pickers.picture();
    // Sixteen rows of 10 pixels and the 10-pixel caption; the glyph picture has two rows fewer.
    ASSERT_EQ(colours.height, 170);
    EXPECT_EQ(colours.at(5, 5), 1);
    EXPECT_EQ(colours.at(155, 5), 16 + 4) << "after 15 comes 20";
    EXPECT_EQ(colours.at(5, 155), 245);
}

TEST(BoardWords, SayACellInOneShortLine) {
    EXPECT_EQ(cellInWords({12, 5}, {219, 4}), "column 12, row 5: full block, 219; colour 4, dark red");
    EXPECT_EQ(cellInWords({1, 23}, {32, 15}), "column 1, row 23: space, 32; colour 15, white");
    EXPECT_EQ(pickInWords({Pick::Kind::glyph, 219}), "glyph picker: full block, 219");
    EXPECT_EQ(pickInWords({Pick::Kind::colour, 4}), "colour picker: colour 4, dark red");
    EXPECT_EQ(glyphName(65), "latin capital letter a");
    EXPECT_EQ(glyphName(127), "house");
    EXPECT_EQ(glyphName(177), "medium shade");
    EXPECT_EQ(glyphName(255), "no-break space");
    // Codes below 32 are not in the glyph picker, and this one has an empty name. The loop further
    // down demands a name for every glyph the picker offers.
    EXPECT_EQ(glyphName(31), "");
    const char* const base[] = {"black",     "dark blue",  "green",     "dark cyan", "dark red",    "purple",
                                "brown",     "light grey", "dark grey", "blue",      "light green", "cyan",
                                "light red", "magenta",    "yellow",    "white"};
    for (int colour = 0; colour < 16; ++colour)
        EXPECT_EQ(colourName(colour), base[colour]) << colour;
    for (int code = 32; code <= 255; ++code)
        EXPECT_NE(glyphName(code), "") << code;
    // Goes beyond the picker's colours: 0, 16 to 19 and 246 to 255 need a name as well.
    for (int colour = 0; colour <= 255; ++colour)
        EXPECT_NE(colourName(colour), "") << colour;
}

}  // namespace
}  // namespace glow
