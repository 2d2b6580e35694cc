// Whole-program scenarios on the scripted host. The clock starts at 12:00:00.00
// unless a script says otherwise, so the half-second boundaries fall on every
// x.00 and x.50 of script time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/program.h"
#include "editor/texts.h"
#include "platform/hosts/posix/indexed_png.h"
#include "tests/scenario.h"

namespace glow {
namespace {

// A cell of a board grid by column and row.
std::int16_t at(const ProgramState::Grid& grid, int column, int row) {
    // Columns and rows count from 1 as on the screen, and the column is the first index. Swapping
    // the two would still compile and read another cell.
    return grid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

using test::cellPixels;
using test::drawnCell;
using test::runScenario;
using test::ScenarioResult;

// At 0.20 the first blink, at 0.50, is still to come, so the editor starts with the flag at 0 and
// its blinks in step. The FlagOutOfStep tests send the key at 0.60 instead to get the opposite.
const std::string kEnterEditor = "0.20 key Enter\n";  // the title key while its block is hidden

// Gives one script line per token, all with the same time, so the keys are waiting together and
// are read in order. keysAt("1.00", {"R", "+"}) gives "1.00 key R" and "1.00 key +", each ended by
// a newline, which lets scripts be joined with a plain +.
std::string keysAt(const std::string& time, const std::vector<std::string>& tokens) {
    std::string script;
    for (const auto& token : tokens)
        script += time + " key " + token + "\n";
    return script;
}

// The presses all fall at 1.00, so they are done before the blink at 1.50. The count must not be
// negative, as the cast would turn it into a huge size.
std::string repeated(const std::string& token, int count) {
    return keysAt("1.00", std::vector<std::string>(static_cast<std::size_t>(count), token));
}

// The reference points into the result, which must outlive it. A name that was not recorded marks
// the test as failed but does not stop it: the caller gets a screen of zeros and goes on
// comparing.
const ScreenPixels& snapshot(const ScenarioResult& result, const std::string& name) {
    const auto found = result.snapshots.find(name);
    if (found == result.snapshots.end()) {
        ADD_FAILURE() << "no snapshot " << name;
        // Static because it is returned by reference.
        static const ScreenPixels none{};
        return none;
    }
    return found->second;
}

// Compares the whole cell, so it holds just for the block over a blank cell; over a visible glyph
// the picture differs. The colour 0 makes no difference for glyph 32, which is why this also
// serves for editor cells in colour 15.
bool blockAt(const ScreenPixels& screen, int column, int row) {
    return cellPixels(screen, column, row) == drawnCell(32, 0, true);
}

// The screen a board of blank cells shows, with the block at one cell or none.
ScreenPixels blankScreenWithBlock(int column, int row) {
    // Starts with colour 0 everywhere; column 0 asks for no block. Cells count from 1 and pixels
    // from 0, so cell (2, 1) covers x 8 to 15 and y 0 to 7.
    ScreenPixels screen{};
    if (column > 0) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                screen[pixelIndex((column - 1) * 8 + x, (row - 1) * 8 + y)] = 15;
            }
        }
    }
    return screen;
}

// The snapshots sit on both sides of the boundaries: the block comes at 0.50, lasts through 0.99,
// goes at 1.00 and is back at 1.50. A snapshot due on a boundary already shows what that blink
// did.
TEST(StartUp, BlankBoardWithTheBlockBlinkingAtTheTopLeft) {
    const auto result = runScenario(kEnterEditor +
                                    "0.49 snapshot before.png\n"
                                    "0.50 snapshot shown.png\n"
                                    "0.99 snapshot still.png\n"
                                    "1.00 snapshot hidden.png\n"
                                    "1.50 snapshot again.png\n");
    EXPECT_TRUE(test::screensEqual(snapshot(result, "before.png"), blankScreenWithBlock(0, 0), "before"));
    EXPECT_TRUE(test::screensEqual(snapshot(result, "shown.png"), blankScreenWithBlock(1, 1), "shown"));
    EXPECT_TRUE(test::screensEqual(snapshot(result, "still.png"), blankScreenWithBlock(1, 1), "still"));
    EXPECT_TRUE(test::screensEqual(snapshot(result, "hidden.png"), blankScreenWithBlock(0, 0), "hidden"));
    EXPECT_TRUE(test::screensEqual(snapshot(result, "again.png"), blankScreenWithBlock(1, 1), "again"));
    // ASSERT stops at the first wrong cell instead of reporting hundreds of them.
    for (int column = 1; column <= kBoardColumns; ++column) {
        for (int row = 1; row <= kBoardRows; ++row) {
            ASSERT_EQ(at(result.state.glyphs, column, row), 32);
            ASSERT_EQ(at(result.state.colours, column, row), 15);
        }
    }
    // The grids reach beyond the board: column 0, column 41 and row 24 exist but are not filled
    // with blanks, so they keep 0.
    EXPECT_EQ(result.state.glyphs[0][0], 0);
    EXPECT_EQ(result.state.glyphs[41][1], 0);
    EXPECT_EQ(result.state.colours[1][24], 0);
    EXPECT_EQ(result.phase, Phase::editing);
}

// The prompt has 33 characters, so the block blinks in column 34, right behind it.
TEST(TitleScreen, BlockBlinksAfterThePrompt) {
    const auto result =
        runScenario("0.49 snapshot a.png\n0.50 snapshot b.png\n1.00 snapshot c.png\n1.50 snapshot d.png\n");
    EXPECT_FALSE(blockAt(snapshot(result, "a.png"), 34, 20));
    EXPECT_TRUE(blockAt(snapshot(result, "b.png"), 34, 20));
    EXPECT_FALSE(blockAt(snapshot(result, "c.png"), 34, 20));
    EXPECT_TRUE(blockAt(snapshot(result, "d.png"), 34, 20));
    EXPECT_EQ(result.state.cursorColumn, 34);
    EXPECT_EQ(result.state.cursorRow, 20);
    // A copy, so that the block can be taken out again. Cell (34, 20) covers x 33 * 8 = 264 to 271
    // and y 19 * 8 = 152 to 159, and XOR with 15 turns the block's 15 back into 0. If the rest
    // then equals the screen before the blink, drawing the block touched nothing else.
    auto withoutBlock = snapshot(result, "b.png");
    for (int y = 152; y < 160; ++y) {
        for (int x = 264; x < 272; ++x)
            withoutBlock[pixelIndex(x, y)] ^= 15;
    }
    EXPECT_TRUE(test::screensEqual(withoutBlock, snapshot(result, "a.png"), "title-block"));
}

// Several of these keys mean something in the editor: Esc leaves it, Space opens the output view,
// X clears and B pastes. The title must use the key up, or the phase, the board or the cursor
// would differ here. At 0.40 no blink has happened yet, so the blank screen has no block.
TEST(TitleScreen, AnyKeyLeavesItWithoutOtherEffect) {
    for (const char* key : {"Esc", "Up", "F1", "Space", "X", "B"}) {
        SCOPED_TRACE(key);
        const auto result = runScenario(std::string("0.20 key ") + key + "\n0.40 snapshot e.png\n");
        EXPECT_EQ(result.phase, Phase::editing);
        EXPECT_TRUE(test::screensEqual(snapshot(result, "e.png"), blankScreenWithBlock(0, 0), "after-key"));
        EXPECT_EQ(result.state.cursorColumn, 1);
        EXPECT_EQ(result.state.cursorRow, 1);
        EXPECT_EQ(result.state.clipboardGlyph, 0);
    }
}

// The title's key arrives while its block is shown: the editor starts with
// the flag at 1 and a cleared screen, and its blinks run in reverse.
TEST(FlagOutOfStep, BlinksInReverseUntilTheFirstKey) {
    // Entering at 0.60 clears the screen but keeps the flag at 1. The blink at 1.00 then brings
    // the block and the one at 1.50 removes it, the opposite of a start at 0.20. After these two
    // blinks the flag is 1 again while the screen shows no block.
    const auto idle = runScenario(
        "0.60 key Enter\n0.60 snapshot s.png\n0.99 snapshot a.png\n"
        "1.00 snapshot b.png\n1.50 snapshot c.png\n");
    EXPECT_TRUE(test::screensEqual(snapshot(idle, "s.png"), blankScreenWithBlock(0, 0), "start"));
    EXPECT_TRUE(test::screensEqual(snapshot(idle, "a.png"), blankScreenWithBlock(0, 0), "a"));
    EXPECT_TRUE(test::screensEqual(snapshot(idle, "b.png"), blankScreenWithBlock(1, 1), "b"));
    EXPECT_TRUE(test::screensEqual(snapshot(idle, "c.png"), blankScreenWithBlock(0, 0), "c"));
    EXPECT_EQ(idle.state.cursorShown, 1);  // block hidden, flag 1

    const auto atStart = runScenario("0.60 key Enter\n");
    EXPECT_EQ(atStart.state.cursorShown, 1);
}

// Here the flag says the opposite of what the screen shows, so a key that relied on it alone to
// remove the block would draw one instead. The key must leave the plain cell and the flag at 0 in
// both phases. The Right at 2.20 then checks that later blinks are in step and also clean up after
// themselves.
TEST(FlagOutOfStep, FirstKeyLeavesNoBlockBehindInEitherPhase) {
    struct Case {
        const char* name;
        const char* keyTime;  // block shown (1.20) or hidden (1.70) when the key arrives
        const char* key;
        // What the cell must hold after the key: R steps it from 32 to 33, the other keys leave it
        // at 32.
        std::uint8_t topLeftGlyph;
    };
    const Case cases[] = {
        {"arrow while shown", "1.20", "Right", 32},   {"arrow while hidden", "1.70", "Right", 32},
        {"R while shown", "1.20", "R", 33},           {"R while hidden", "1.70", "R", 33},
        {"no command while hidden", "1.70", "Q", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string t = c.keyTime;
        const auto result = runScenario("0.60 key Enter\n" + t + " key " + c.key + "\n" + t +
                                        " snapshot k.png\n" + "2.20 key Right\n2.20 snapshot m.png\n");
        EXPECT_EQ(cellPixels(snapshot(result, "k.png"), 1, 1), drawnCell(c.topLeftGlyph, 15)) << "after key";
        EXPECT_EQ(cellPixels(snapshot(result, "m.png"), 1, 1), drawnCell(c.topLeftGlyph, 15)) << "later";
        EXPECT_EQ(result.state.cursorShown, 0);
    }
}

// On the title screen a key due at a half-second boundary is read after that
// boundary's blink, so it finds the block in the phase the blink left.
TEST(FlagOutOfStep, TitleKeyOnABoundaryMeetsTheBlinkFirst) {
    struct Case {
        const char* keyTime;
        float flagAtEditorStart;
    };
    // The blink at 0.50 sets the flag to 1 and the one at 1.00 sets it back to 0. A key at exactly
    // 0.50 therefore carries 1 into the editor, while one at 0.49 carries 0.
    const Case cases[] = {{"0.49", 0}, {"0.50", 1}, {"0.99", 1}, {"1.00", 0}};
    for (const Case& c : cases) {
        const auto result = runScenario(std::string(c.keyTime) + " key Enter\n");
        EXPECT_EQ(result.phase, Phase::editing) << c.keyTime;
        EXPECT_EQ(result.state.cursorShown, c.flagAtEditorStart) << "title key at " << c.keyTime;
    }
}

TEST(Editing, GlyphAndColourStopAtTheirLimits) {
    struct Case {
        const char* name;
        std::string keys;
        int glyph;
        int colour;
    };
    // Glyphs run from 32 to 255: 223 steps up from 32 reach 255, and further ones do nothing.
    // Colours run from 1 to 245 without 16 to 19: from 15 the first + goes to 20, and 225 more
    // reach 245, hence 226 presses. In the last case the colour goes 15, 20, 21, 20 and, since 19
    // is in the gap, 15.
    const Case cases[] = {
        {"L on 32", repeated("L", 1), 32, 15},
        {"l on 32", repeated("l", 3), 32, 15},
        {"R once", repeated("R", 1), 33, 15},
        {"R up to 255", repeated("R", 223), 255, 15},
        {"R on 255", repeated("R", 230), 255, 15},
        {"r then L", repeated("r", 5) + repeated("L", 2), 35, 15},
        {"- down to 1", repeated("-", 14), 32, 1},
        {"- on 1", repeated("-", 20), 32, 1},
        {"+ on 15 jumps to 20", repeated("+", 1), 32, 20},
        {"- on 20 jumps to 15", repeated("+", 1) + repeated("-", 1), 32, 15},
        {"+ up to 245", repeated("+", 226), 32, 245},
        {"+ on 245", repeated("+", 240), 32, 245},
        {"+ to 21 then - to 19 gives 15", repeated("+", 2) + repeated("-", 2), 32, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = runScenario(kEnterEditor + c.keys + "1.00 snapshot s.png\n");
        EXPECT_EQ(result.state.glyphs[1][1], c.glyph);
        EXPECT_EQ(result.state.colours[1][1], c.colour);
        // The blink at 1.00 has hidden the block before these keys are read and the next one is at
        // 1.50, so the cell is compared without it.
        EXPECT_EQ(cellPixels(snapshot(result, "s.png"), 1, 1),
                  drawnCell(static_cast<std::uint8_t>(c.glyph), static_cast<ColourNumber>(c.colour)));
    }
}

TEST(Editing, ArrowsStopAtTheFourEdges) {
    struct Case {
        const char* name;
        std::string keys;
        float column;
        float row;
    };
    // The cursor starts at (1, 1), so 39 steps right reach column 40 and 22 steps down reach row
    // 23; more presses must not wrap round or leave the board. In the last case it goes to (6, 6),
    // then two left and one up, which gives (4, 5).
    const Case cases[] = {
        {"up at row 1", repeated("Up", 1), 1, 1},
        {"left at column 1", repeated("Left", 1), 1, 1},
        {"right to column 40", repeated("Right", 39), 40, 1},
        {"right at column 40", repeated("Right", 45), 40, 1},
        {"down to row 23", repeated("Down", 22), 1, 23},
        {"down at row 23", repeated("Down", 30), 1, 23},
        {"Alt+F6 and Alt+F9 act as right and down", repeated("Alt+F6", 2) + repeated("Alt+F9", 3), 3, 4},
        {"Alt+F4 and Alt+F1 act as left and up",
         repeated("Right", 5) + repeated("Down", 5) + repeated("Alt+F4", 2) + repeated("Alt+F1", 1), 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The block returns at 1.50, the moment of the snapshot. Comparing the whole screen also
        // proves that the moves left no trace on the cells passed over.
        const auto result = runScenario(kEnterEditor + c.keys + "1.50 snapshot s.png\n");
        EXPECT_EQ(result.state.cursorColumn, c.column);
        EXPECT_EQ(result.state.cursorRow, c.row);
        const int column = static_cast<int>(c.column);
        const int row = static_cast<int>(c.row);
        EXPECT_TRUE(test::screensEqual(snapshot(result, "s.png"), blankScreenWithBlock(column, row), "edge"));
    }
}

// The clipboard's glyph is still 0 at this point, which is no valid cell value. Pasting must bring
// the cell up to the lowest values the editor allows, glyph 32 and colour 1, instead of storing
// zeros.
TEST(Editing, PasteBeforeCopyGivesABlankInColourOne) {
    const auto result = runScenario(kEnterEditor + "1.00 key B\n");
    EXPECT_EQ(result.state.glyphs[1][1], 32);
    EXPECT_EQ(result.state.colours[1][1], 1);
}

// The first cell is stepped to glyph 35 and colour 20 and copied with a. The pastes then go to (2,
// 1) with b and (2, 2) with B, so both letter cases are covered, and one copy serves several
// pastes.
TEST(Editing, CopyThenPasteOnSeveralCells) {
    const auto result =
        runScenario(kEnterEditor + repeated("R", 3) + repeated("+", 1) +
                    keysAt("1.00", {"a", "Right", "b", "Down", "B", "Right", "R"}) + "1.00 snapshot s.png\n");
    const auto& state = result.state;
    EXPECT_EQ(state.clipboardGlyph, 35);
    EXPECT_EQ(state.clipboardColour, 20);
    for (auto [column, row] : {std::pair{1, 1}, {2, 1}, {2, 2}}) {
        EXPECT_EQ(at(state.glyphs, column, row), 35);
        EXPECT_EQ(at(state.colours, column, row), 20);
        EXPECT_EQ(cellPixels(snapshot(result, "s.png"), column, row), drawnCell(35, 20));
    }
    EXPECT_EQ(state.glyphs[3][2], 33);  // R after moving on: a fresh blank cell stepped once
    EXPECT_EQ(state.colours[3][2], 15);
}

// Before clearing, the board holds glyph 33 in colour 20 at (1, 1) and (2, 1), and (2, 2) has been
// stepped twice. The cursor stands at (2, 2) and must stay there, since clearing resets the cells
// alone.
TEST(Editing, XAndLowerCaseXBlankTheWholeBoard) {
    for (const char* clear : {"X", "x"}) {
        SCOPED_TRACE(clear);
        const auto result = runScenario(
            kEnterEditor + keysAt("1.00", {"R", "+", "A", "Right", "B", "Down", "R", "R", clear}) +
            "1.20 snapshot s.png\n");
        for (int column = 1; column <= kBoardColumns; ++column) {
            for (int row = 1; row <= kBoardRows; ++row) {
                ASSERT_EQ(at(result.state.glyphs, column, row), 32);
                ASSERT_EQ(at(result.state.colours, column, row), 15);
            }
        }
        EXPECT_EQ(result.state.clipboardGlyph, 33);  // the clipboard survives
        EXPECT_EQ(result.state.cursorColumn, 2);
        EXPECT_EQ(result.state.cursorRow, 2);
        EXPECT_TRUE(test::screensEqual(snapshot(result, "s.png"), blankScreenWithBlock(0, 0), "cleared"));
    }
}

TEST(Editing, KeyThatIsNoCommandRedrawsAndRestartsTheBlink) {
    for (const char* key : {"Q", "F1", "Home", "Ctrl+C", "Enter", "byte 224"}) {
        SCOPED_TRACE(key);
        // Block shown from 0.50; the key at 0.70 hides it, and it comes back
        // at 1.00 instead of going.
        const auto result =
            runScenario(kEnterEditor + "0.70 key " + key + "\n0.80 snapshot a.png\n1.00 snapshot b.png\n");
        EXPECT_EQ(cellPixels(snapshot(result, "a.png"), 1, 1), drawnCell(32, 15, false));
        EXPECT_EQ(cellPixels(snapshot(result, "b.png"), 1, 1), drawnCell(32, 15, true));
        // None of these keys leaves the editor, not even Ctrl+C, or Enter, which does end the
        // title screen.
        EXPECT_EQ(result.phase, Phase::editing);
    }
}

// A command that redraws the board while the block is shown must hide the
// block first and leave the flag at 0, or the next key leaves a block behind.
TEST(Editing, BoardCommandsWhileTheBlockIsShownLeaveNoBlockBehind) {
    struct Case {
        const char* name;
        std::string moves;  // typed at 1.00; the block is then shown from 1.50
        std::string command;
        // The cell the block stands on before the command and must return to after it.
        int column;
        int row;
    };
    // From (1, 1) these lead to (40, 23), the last cell of the board, and to (20, 12).
    const std::string toBottomRight = repeated("Right", 39) + repeated("Down", 22);
    const std::string toMiddle = repeated("Right", 19) + repeated("Down", 11);
    // The output view takes two keys: Space opens it and the next one closes it. Q and Esc do
    // nothing more than that here, so Esc does not lead to the farewell.
    const Case cases[] = {
        {"X at the bottom-right cell", toBottomRight, "1.60 key X\n", 40, 23},
        {"x in the middle", toMiddle, "1.60 key x\n", 20, 12},
        {"output view at the bottom-right cell", toBottomRight, "1.60 key Space\n1.70 key Q\n", 40, 23},
        {"output view in the middle", toMiddle, "1.60 key Space\n1.70 key Esc\n", 20, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The block is back from 2.00; Left at 2.20 takes it away and moves on.
        const auto result = runScenario(kEnterEditor + c.moves + "1.55 snapshot shown.png\n" + c.command +
                                        "2.10 snapshot back.png\n2.20 key Left\n2.20 snapshot moved.png\n"
                                        "2.50 snapshot next.png\n");
        EXPECT_TRUE(test::screensEqual(snapshot(result, "shown.png"), blankScreenWithBlock(c.column, c.row),
                                       "shown"));
        EXPECT_TRUE(
            test::screensEqual(snapshot(result, "back.png"), blankScreenWithBlock(c.column, c.row), "back"));
        // No blink lies between Left and this snapshot, so the whole screen must be blank. A block
        // left on the old cell would show here.
        EXPECT_TRUE(test::screensEqual(snapshot(result, "moved.png"), blankScreenWithBlock(0, 0), "moved"));
        // The next blink finds the cursor one column to the left, for example at (39, 23) after
        // starting from (40, 23).
        EXPECT_TRUE(test::screensEqual(snapshot(result, "next.png"),
                                       blankScreenWithBlock(c.column - 1, c.row), "next"));
    }
}

TEST(Editing, BlockOverAWhiteGlyphShowsItInBlack) {
    // 33 steps from glyph 32 give 65, the letter A.
    const auto result = runScenario(kEnterEditor + repeated("R", 33) + "1.50 snapshot s.png\n");
    EXPECT_EQ(cellPixels(snapshot(result, "s.png"), 1, 1), drawnCell('A', 15, true));
}

// Five keys share one moment and none may be lost or swapped: two R step (1, 1) to 34, Right moves
// on, one R steps (2, 1) to 33, and the last Right ends in column 3.
TEST(Editing, KeysTypedAheadAreTakenInOrder) {
    const auto result = runScenario(kEnterEditor + keysAt("1.00", {"R", "R", "Right", "R", "Right"}) +
                                    "1.00 snapshot s.png\n");
    EXPECT_EQ(result.state.glyphs[1][1], 34);
    EXPECT_EQ(result.state.glyphs[2][1], 33);
    EXPECT_EQ(result.state.cursorColumn, 3);
    EXPECT_EQ(cellPixels(snapshot(result, "s.png"), 1, 1), drawnCell(34, 15));
    EXPECT_EQ(cellPixels(snapshot(result, "s.png"), 2, 1), drawnCell(33, 15));
}

// The closing keys are ones that would do something in the editor: leave it, move, clear the board
// or open the view again. The unchanged phase, cursor and board show that the key ended the view
// and was dropped.
TEST(OutputView, ShowsTheBoardWithoutBlinkAndThrowsItsKeyAway) {
    for (const char* endKey : {"Esc", "Right", "X", "Space"}) {
        SCOPED_TRACE(endKey);
        const auto result = runScenario(kEnterEditor + keysAt("1.00", {"R", "R", "Right", "+", "R"}) +
                                        "1.20 key Space\n"
                                        "1.20 snapshot v1.png\n1.50 snapshot v2.png\n2.00 snapshot v3.png\n"
                                        "2.10 key " +
                                        endKey + "\n2.10 snapshot after.png\n2.50 snapshot blink.png\n");
        const auto& view = snapshot(result, "v1.png");
        EXPECT_EQ(cellPixels(view, 1, 1), drawnCell(34, 15));
        EXPECT_EQ(cellPixels(view, 2, 1), drawnCell(33, 20));
        // 1.50 and 2.00 are boundaries at which the editor would have blinked; here the picture
        // must stay the same.
        EXPECT_EQ(view, snapshot(result, "v2.png"));
        EXPECT_EQ(view, snapshot(result, "v3.png"));
        EXPECT_EQ(result.phase, Phase::editing);
        EXPECT_EQ(result.state.cursorColumn, 2);
        EXPECT_EQ(result.state.glyphs[2][1], 33);
        // Closing the view does not bring the block back by itself. The cell at the cursor gets it
        // at the next boundary, 2.50.
        EXPECT_EQ(snapshot(result, "after.png"), view);
        EXPECT_EQ(cellPixels(snapshot(result, "blink.png"), 2, 1), drawnCell(33, 20, true));
    }
}

// The farewell prompt has 32 characters, so its block belongs in column 33. Entering the farewell
// does not take a new clock count: it goes on from the one the editor's wait stored last.
TEST(Farewell, BlockBlinksAfterThePromptWithoutAFreshTick) {
    // Escape at 1.20 hides the editor's block; the farewell's first appears at 1.50.
    const auto result = runScenario(kEnterEditor +
                                    "1.20 key Esc\n1.20 snapshot a.png\n1.49 snapshot b.png\n"
                                    "1.50 snapshot c.png\n2.00 snapshot d.png\n");
    EXPECT_FALSE(blockAt(snapshot(result, "a.png"), 33, 19));
    EXPECT_FALSE(blockAt(snapshot(result, "b.png"), 33, 19));
    EXPECT_TRUE(blockAt(snapshot(result, "c.png"), 33, 19));
    EXPECT_FALSE(blockAt(snapshot(result, "d.png"), 33, 19));
    EXPECT_EQ(result.phase, Phase::farewell);
}

// The count stored at that point is from the boundary at 1.00, so the one at 1.50 is new to the
// farewell and brings the block at once, a hundredth of a second after Escape.
TEST(Farewell, EscapeOnABoundaryBlinksOnTheFirstTurn) {
    const auto result =
        runScenario(kEnterEditor + "1.49 key Esc\n1.49 snapshot a.png\n1.50 snapshot b.png\n");
    EXPECT_FALSE(blockAt(snapshot(result, "a.png"), 33, 19));
    EXPECT_TRUE(blockAt(snapshot(result, "b.png"), 33, 19));
}

// Escape read on a boundary: the editor's wait blinked first and stored that
// boundary's count, so the farewell block waits for the next boundary.
TEST(Farewell, EscapeReadOnABoundaryWaitsForTheNextOne) {
    struct Case {
        const char* escapeTime;
        const char* lastWithout;  // the farewell block is not yet drawn here
        const char* firstWith;
    };
    const Case cases[] = {
        {"1.00", "1.49", "1.50"},  // the boundary hides the editor's block
        {"1.50", "1.99", "2.00"},  // the boundary shows it, Escape hides it again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapeTime);
        const std::string t = c.escapeTime;
        const auto result =
            runScenario(kEnterEditor + t + " key Esc\n" + t + " snapshot at.png\n" + c.lastWithout +
                        " snapshot without.png\n" + c.firstWith + " snapshot with.png\n");
        // Fails if the farewell took the boundary on which Escape was read for a new one and
        // blinked straight away.
        EXPECT_FALSE(blockAt(snapshot(result, "at.png"), 33, 19));
        EXPECT_FALSE(blockAt(snapshot(result, "without.png"), 33, 19));
        EXPECT_TRUE(blockAt(snapshot(result, "with.png"), 33, 19));
    }
}

TEST(Farewell, ItsKeyEndsTheProgram) {
    const auto quick = runScenario("0.10 key Enter\n0.20 key Esc\n0.30 key Esc\n");
    EXPECT_TRUE(quick.programEnded);
    EXPECT_EQ(quick.phase, Phase::ended);
    // The run stops with the last key, at 0.30 seconds, which makes 30 hundredths.
    EXPECT_EQ(quick.elapsedHundredths, 30);
}

// Extended keys the keyboard does not report (here Alt+Esc, Alt+Backspace,
// Alt+Enter, keypad 5, Ctrl+Up) end no wait and have no effect anywhere.
TEST(Keys, UnreportedExtendedKeysEndNoWait) {
    const std::string unreported =
        keysAt("0.70", {"ext 0x01", "ext 0x0e", "ext 0x1c", "ext 0x4c", "ext 0x8d"});
    struct Case {
        const char* name;
        std::string script;
        Phase phase;
        int blockColumn;  // where the block must still be shown at 0.80
        int blockRow;
    };
    // Runs the same keys through the four waits. Where a block is due it has been on the screen
    // since 0.50, so a key taken by mistake at 0.70 would show: the editor would hide its block,
    // and the title and the output view would change phase. The output view has no block, which
    // its column 0 says.
    const Case cases[] = {
        {"title", unreported, Phase::title, 34, 20},
        {"editor", kEnterEditor + unreported, Phase::editing, 1, 1},
        {"output view", kEnterEditor + "0.60 key Space\n" + unreported, Phase::outputView, 0, 0},
        {"farewell", kEnterEditor + "0.30 key Esc\n" + unreported, Phase::farewell, 33, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = runScenario(c.script + "0.80 snapshot s.png\n");
        EXPECT_EQ(result.phase, c.phase);
        // The script ran to its last line. In the farewell a key that counted would have ended the
        // program at 0.70.
        EXPECT_EQ(result.elapsedHundredths, 80);
        if (c.blockColumn > 0) {
            EXPECT_TRUE(blockAt(snapshot(result, "s.png"), c.blockColumn, c.blockRow));
        }
    }
}

// The script starts one second before midnight, so 1.00 is 00:00:00.00, where the time of day
// falls back to zero. That must count as a boundary like the others: the block comes at 0.50, goes
// at midnight and returns at 1.50. A wait that looked for a larger time would miss it.
TEST(Clock, MidnightWhileIdleInTheEditorIsABoundary) {
    const auto result = runScenario(
        "clock 23:59:59.00\n0.10 key Enter\n0.49 snapshot a.png\n"
        "0.50 snapshot b.png\n0.99 snapshot c.png\n1.00 snapshot d.png\n"
        "1.49 snapshot e.png\n1.50 snapshot f.png\n");
    const bool expected[] = {false, true, true, false, false, true};
    const char* names[] = {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(blockAt(snapshot(result, names[i]), 1, 1), expected[i]) << names[i];
}

TEST(Clock, MidnightWhileIdleOnTheTitleAndFarewellScreens) {
    // Boundaries follow the clock, not the script time: from 23:59:59.40 the first comes at 0.10
    // and shows the block, and midnight at 0.60 hides it.
    const auto title = runScenario("clock 23:59:59.40\n0.59 snapshot a.png\n0.60 snapshot b.png\n");
    EXPECT_TRUE(blockAt(snapshot(title, "a.png"), 34, 20));
    EXPECT_FALSE(blockAt(snapshot(title, "b.png"), 34, 20));

    // Both keys come at 0.05, before the first boundary at 0.10. The farewell block then appears
    // at 0.10, goes at 0.60 and is back at 1.10, which is midnight.
    const auto farewell = runScenario(
        "clock 23:59:58.90\n0.05 key Enter\n0.05 key Esc\n1.09 snapshot a.png\n1.10 snapshot b.png\n");
    EXPECT_FALSE(blockAt(snapshot(farewell, "a.png"), 33, 19));
    EXPECT_TRUE(blockAt(snapshot(farewell, "b.png"), 33, 19));
}

// The golden pictures were made with the replay tool and looked at by eye.
TEST(Golden, TitleAndFarewellScreens) {
    // Both snapshots are taken before the first blink at 0.50, so the golden pictures hold no
    // block.
    const auto result =
        runScenario("0.20 snapshot title.png\n0.30 key Enter\n0.40 key Esc\n0.45 snapshot farewell.png\n");
    for (const char* name : {"title", "farewell"}) {
        const auto golden = readIndexedPng(std::string(GLOW_SOURCE_DIR) + "/tests/golden/" + name + ".png");
        // These must be ASSERT: the copy below has no bound of its own, and a larger picture would
        // write past the end of the screen.
        ASSERT_EQ(golden.width, kScreenWidth);
        ASSERT_EQ(golden.height, kScreenHeight);
        ScreenPixels expected{};
        std::copy(golden.pixels.begin(), golden.pixels.end(), expected.begin());
        EXPECT_TRUE(test::screensEqual(snapshot(result, std::string(name) + ".png"), expected, name));
    }
}

TEST(Texts, FitTheScreenAsPrinted) {
    std::vector<std::string_view> all = {texts::kTitleControls, texts::kTitlePrompt, texts::kFarewellPrompt};
    // A generic lambda, so that it takes the groups of lines whatever their type and length.
    auto add = [&](const auto& lines) {
        for (std::string_view line : lines)
            all.push_back(line);
    };
    add(texts::kTitleHeading);
    add(texts::kTitleCredit);
    add(texts::kTitleLegend);
    add(texts::kFarewellThanks);
    add(texts::kFarewellFirstInvitation);
    add(texts::kFarewellOr);
    add(texts::kFarewellSecondInvitation);
    add(texts::kFarewellSecondOr);
    add(texts::kFarewellThirdInvitation);
    for (std::string_view line : all)
        EXPECT_LE(line.size(), 37u) << line;
    // The block's column on each screen is one more than the length of its prompt, 34 and 33.
    // Changing a prompt's length moves the block and breaks the tests that look for it there.
    EXPECT_EQ(texts::kTitlePrompt.size(), 33u);
    EXPECT_EQ(texts::kFarewellPrompt.size(), 32u);
    EXPECT_EQ(texts::kTitleCredit[0].substr(0, 3), "   ");
    // Leading spaces are part of the layout: here exactly six come before the J.
    EXPECT_EQ(texts::kFarewellFirstInvitation[0].substr(0, 7), "      J");
    for (std::string_view line : {texts::kFarewellFirstInvitation[1], texts::kFarewellSecondInvitation[1],
                                  texts::kFarewellSecondInvitation[2], texts::kFarewellThirdInvitation[0],
                                  texts::kFarewellThirdInvitation[1]}) {
        // Exactly three spaces: with fewer the position found is lower, and with four or more
        // nothing is found in the first four characters.
        EXPECT_EQ(line.substr(0, 4).find_first_not_of(' '), 3u) << line;
    }
}

}  // namespace
}  // namespace glow
