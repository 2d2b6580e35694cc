// Boards put back by typing: whatever the editor showed before, the typed
// keys leave exactly the board, the screen and the cursor the program would
// have after painting that board by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_board.h"
#include "app/scripted_run.h"
#include "platform/boards/board_typing.h"
#include "tests/boards.h"
#include "tests/scenario.h"

namespace glow {
namespace {

constexpr std::int64_t kTypedAt = 110;  // the keys arrive at 1.10, between two blinks

struct TypedRun {
    Board board;
    float cursorColumn = 0;
    float cursorRow = 0;
    Phase phase = Phase::startUp;
    std::map<std::string, ScreenPixels> snapshots;
};

// Runs `before` (a script's keys, all before 1.10), then the typing keys of
// `board` at 1.10; snapshots: "typed" at 1.10, "blinked" at 1.50, and
// "output" while the output view shows it from 2.00.
TypedRun typeBoard(const std::string& before, const Board& board) {
    Script script =
        parseScript(before + "1.10 snapshot typed\n1.50 snapshot blinked\n2.10 snapshot output\n");
    for (auto& key : boardTypingKeys(board))
        script.keys.push_back({kTypedAt, std::move(key)});
    script.keys.push_back({200, characterKey(' ')});

    ScriptedRun run(std::move(script));
    TypedRun result;
    run.host().onSnapshot([&](const ScriptedSnapshot& snapshot, const Screen& screen) {
        result.snapshots[snapshot.file] = screen.pixels();
        if (snapshot.file == "typed") {
            result.board = boardOfProgram(run.program().state());
            result.cursorColumn = run.program().state().cursorColumn;
            result.cursorRow = run.program().state().cursorRow;
        }
    });
    run.run();
    result.phase = run.program().phase();
    return result;
}

ScreenPixels withBlockAtTopLeft(ScreenPixels screen) {
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            screen[pixelIndex(x, y)] ^= 15;
    }
    return screen;
}

TEST(BoardTyping, GivesTheBoardAndTheScreenThePainterWould) {
    for (const auto& [name, board] : test::sampleBoards()) {
        SCOPED_TRACE(name);
        const TypedRun run = typeBoard("0.20 key Enter\n", board);
        EXPECT_EQ(run.board, board);
        EXPECT_EQ(run.cursorColumn, 1);
        EXPECT_EQ(run.cursorRow, 1);
        const ScreenPixels drawn = test::drawnBoard(board);
        EXPECT_TRUE(test::screensEqual(run.snapshots.at("typed"), drawn, "typed-" + name));
        EXPECT_TRUE(
            test::screensEqual(run.snapshots.at("blinked"), withBlockAtTopLeft(drawn), "blinked-" + name));
        EXPECT_TRUE(test::screensEqual(run.snapshots.at("output"), drawn, "output-" + name));
        EXPECT_EQ(run.phase, Phase::outputView);
    }
}

// The keys may come at any time from the title screen on: over a painted
// board with the cursor and the clipboard elsewhere, or while the output view
// or the title screen waits for its key.
TEST(BoardTyping, WorksFromWhateverTheEditorShows) {
    const std::string paintAndMove =
        "0.20 key Enter\n0.30 key R\n0.30 key R\n0.30 key +\n0.30 key A\n0.30 key Right\n0.30 key B\n";
    std::string toFarCorner;
    for (int i = 0; i < 45; ++i)
        toFarCorner += "0.40 key Right\n0.40 key Down\n0.40 key -\n0.40 key L\n";
    const struct {
        const char* name;
        std::string before;
    } cases[] = {
        {"title screen", ""},
        {"painted, cursor at the far corner", paintAndMove + toFarCorner + "0.50 key A\n"},
        {"output view", paintAndMove + "0.60 key Space\n"},
        {"block shown at a painted cell", paintAndMove + "0.30 key Down\n"},
    };
    const Board board = test::stripesBoard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TypedRun run = typeBoard(c.before, board);
        EXPECT_EQ(run.board, board);
        EXPECT_EQ(run.cursorColumn, 1);
        EXPECT_EQ(run.cursorRow, 1);
        EXPECT_TRUE(test::screensEqual(run.snapshots.at("typed"), test::drawnBoard(board), "typed-over"));
    }
}

TEST(BoardTyping, RefusesCellsTheEditorCannotPaint) {
    for (const BoardCell cell : {BoardCell{31, 15}, BoardCell{65, 0}, BoardCell{65, 16}, BoardCell{65, 19},
                                 BoardCell{65, 246}, BoardCell{0, 255}}) {
        Board board;
        board.at(7, 9) = cell;
        EXPECT_THROW(boardTypingKeys(board), BoardOutOfRange);
    }
}

}  // namespace
}  // namespace glow
