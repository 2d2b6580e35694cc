// The planner's keys, typed into the program from whatever it shows, leave
// exactly the wanted board, cursor and clipboard and the screen a painter's
// hand would leave, change no cell that needs no change, and keep the
// user's clipboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/program_board.h"
#include "app/scripted_run.h"
#include "platform/boards/board_planner.h"
#include "tests/boards.h"
#include "tests/scenario.h"

namespace glow {
namespace {

constexpr std::int64_t kTypedAt = 110;  // the keys arrive at 1.10, between two blinks

struct Typed {
    ViewedBoard before;  // what the planner planned from
    ViewedBoard after;
    std::vector<KeyText> keys;
    std::map<std::string, ScreenPixels> snapshots;
    bool keptCellsThatNeedNoChange = true;  // at every pass
};

ViewedBoard stateAfter(const std::string& before) {
    ScriptedRun run(parseScript(before));
    run.run();
    return viewBoard(run.program());
}

// Runs `before` (a script's keys, all before 1.10), then the planner's keys
// from the state it left, at 1.10; snapshots "typed" at 1.10 and "blinked" at
// 1.50, when the block shows.
Typed typeWanted(const std::string& before, const WantedBoard& wanted) {
    Typed typed;
    typed.before = stateAfter(before);
    typed.keys = planKeys(typed.before, wanted);
    Script script = parseScript(before + "1.10 snapshot typed\n1.50 snapshot blinked\n");
    for (const KeyText& key : typed.keys)
        script.keys.push_back({kTypedAt, key});
    ScriptedRun run(std::move(script));
    run.host().onSnapshot([&](const ScriptedSnapshot& snapshot, const Screen& screen) {
        typed.snapshots[snapshot.file] = screen.pixels();
        if (snapshot.file == "typed") typed.after = viewBoard(run.program());
    });
    run.program().setPassObserver([&](const Program& program) {
        if (run.host().elapsedHundredths() < kTypedAt) return;
        const Board board = viewBoard(program).board;
        for (std::size_t i = 0; i < board.cells.size(); ++i) {
            if (typed.before.board.cells[i] == wanted.board.cells[i] &&
                board.cells[i] != wanted.board.cells[i])
                typed.keptCellsThatNeedNoChange = false;
        }
    });
    run.run();
    return typed;
}

ScreenPixels withBlockAt(ScreenPixels screen, BoardPosition at) {
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            screen[pixelIndex((at.column - 1) * 8 + x, (at.row - 1) * 8 + y)] ^= 15;
    }
    return screen;
}

const std::string kPaintAndCopy =
    "0.20 key Enter\n0.30 key R\n0.30 key R\n0.30 key +\n0.30 key A\n0.30 key Right\n0.30 key B\n";

std::string toFarCorner() {
    std::string keys;
    for (int i = 0; i < 45; ++i)
        keys += "0.40 key Right\n0.40 key Down\n0.40 key -\n0.40 key L\n";
    return keys;
}

// The editor's state in each stage the view reports, with the cursor, the
// board and the clipboard anywhere.
const struct Start {
    const char* name;
    std::string before;
} kStarts[] = {
    {"title screen", ""},
    {"painted, copied, cursor at the far corner", kPaintAndCopy + toFarCorner() + "0.50 key A\n"},
    {"output view", kPaintAndCopy + "0.60 key Space\n"},
    {"block shown at a painted cell", kPaintAndCopy + "0.30 key Down\n"},
    {"nothing copied, painted", "0.20 key Enter\n0.30 key R\n0.30 key Down\n0.30 key +\n"},
};

// Every sample board from the painted editor; from the other stages, two.
TEST(BoardPlanner, ReachesTheWantedBoardCursorAndClipboardFromEveryStage) {
    for (const Start& start : kStarts) {
        for (const auto& [name, board] : test::sampleBoards()) {
            const bool painted = std::string(start.name).starts_with("painted");
            if (!painted && name != "stripes" && name != "corners") continue;
            SCOPED_TRACE(std::string(start.name) + ", " + name);
            const BoardPosition cursor{7, 9};
            const ViewedBoard before = stateAfter(start.before);
            const Typed typed = typeWanted(start.before, {board, cursor, before.clipboard});
            EXPECT_EQ(typed.after.stage, RunStage::editing);
            EXPECT_EQ(typed.after.board, board);
            EXPECT_EQ(typed.after.cursor, cursor);
            EXPECT_EQ(typed.after.clipboard, before.clipboard);
            const ScreenPixels drawn = test::drawnBoard(board);
            EXPECT_TRUE(test::screensEqual(typed.snapshots.at("typed"), drawn, "typed-" + name));
            EXPECT_TRUE(test::screensEqual(typed.snapshots.at("blinked"), withBlockAt(drawn, cursor),
                                           "blinked-" + name));
        }
    }
}

// One cell: the arrows there and its steps, nothing else; one row: only
// that row's cells change on the way.
TEST(BoardPlanner, TypesOnlyWhatDiffers) {
    Board oneCell;
    oneCell.at(12, 5) = {219, 4};
    const Typed cell = typeWanted("0.20 key Enter\n", {oneCell, {12, 5}, std::nullopt});
    EXPECT_EQ(static_cast<int>(cell.keys.size()), 11 + 4 + valueSteps({}, {219, 4}));
    EXPECT_EQ(cell.after.board, oneCell);

    const Board art = test::stripesBoard();
    Board rowChanged = art;
    for (int column = 1; column <= kBoardColumns; ++column)
        rowChanged.at(column, 9) = {static_cast<std::uint8_t>(40 + column), 3};
    std::string paintArt = "0.20 key Enter\n";
    for (const KeyText& key : planKeys(stateAfter(paintArt), {art, {1, 1}, std::nullopt}))
        paintArt += "0.30 key " + tokenOfKeyText(key) + "\n";
    const Typed row = typeWanted(paintArt + "0.40 key A\n", {rowChanged, {1, 1}, BoardCell{art.at(1, 1)}});
    EXPECT_EQ(row.after.board, rowChanged);
    EXPECT_TRUE(row.keptCellsThatNeedNoChange);
}

// A and B only where the clipboard can be put back: never before the user
// has copied anything, since a fresh run's B gives glyph 32 in colour 1.
TEST(BoardPlanner, KeepsTheUsersClipboard) {
    const Board art = test::stripesBoard();
    const Typed nothingCopied = typeWanted("0.20 key Enter\n", {art, {1, 1}, std::nullopt});
    EXPECT_EQ(std::count(nothingCopied.keys.begin(), nothingCopied.keys.end(), "A"), 0);
    EXPECT_EQ(std::count(nothingCopied.keys.begin(), nothingCopied.keys.end(), "B"), 0);
    EXPECT_EQ(nothingCopied.after.board, art);
    EXPECT_FALSE(nothingCopied.after.clipboard);

    // Copying pays on the stripes' repeated cells; the user's cell comes back.
    const std::string copied = "0.20 key Enter\n0.30 key R\n0.30 key R\n0.30 key R\n0.30 key A\n";
    const Typed withCopy = typeWanted(copied, {art, {3, 3}, BoardCell{35, 15}});
    EXPECT_GT(std::count(withCopy.keys.begin(), withCopy.keys.end(), "A"), 1);
    EXPECT_LT(withCopy.keys.size(), nothingCopied.keys.size());
    EXPECT_EQ(withCopy.after.board, art);
    EXPECT_EQ(withCopy.after.clipboard, (BoardCell{35, 15}));

    // A wanted clipboard that no cell holds: a cell is made to hold it for
    // the copy, and made back.
    const Typed elsewhere = typeWanted(copied, {art, {2, 2}, BoardCell{200, 100}});
    EXPECT_EQ(elsewhere.after.board, art);
    EXPECT_EQ(elsewhere.after.clipboard, (BoardCell{200, 100}));
}

TEST(BoardPlanner, NothingReachesTheFarewellScreenAndBadWantsAreRefused) {
    ViewedBoard farewell;
    farewell.stage = RunStage::farewell;
    EXPECT_TRUE(planKeys(farewell, {test::stripesBoard(), {1, 1}, std::nullopt}).empty());

    const ViewedBoard editing{Board{}, RunStage::editing, {1, 1}, std::nullopt};
    for (const BoardCell cell : {BoardCell{31, 15}, BoardCell{65, 0}, BoardCell{65, 16}, BoardCell{65, 19},
                                 BoardCell{65, 246}, BoardCell{0, 255}}) {
        Board board;
        board.at(7, 9) = cell;
        EXPECT_THROW(planKeys(editing, {board, {1, 1}, std::nullopt}), BoardOutOfRange);
        EXPECT_THROW(planKeys(editing, {Board{}, {1, 1}, cell}), BoardOutOfRange);
    }
    for (const BoardPosition cursor : {BoardPosition{0, 1}, BoardPosition{41, 1}, BoardPosition{1, 24}})
        EXPECT_THROW(planKeys(editing, {Board{}, cursor, std::nullopt}), BoardOutOfRange);
}

// Random editors, random wants: the keys always reach them.
TEST(BoardPlanner, ReachesRandomWantsFromRandomEditors) {
    const std::vector<std::string> tokens = {"R",    "R",     "L", "+", "-", "Up",   "Down",
                                             "Left", "Right", "A", "B", "X", "Space"};
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::string before = "0.20 key Enter\n";
        const int count = std::uniform_int_distribution<int>(0, 200)(random);
        for (int i = 0; i < count; ++i)
            before += "0.30 key " + tokens[random() % tokens.size()] + "\n";
        // Drawn art: a few hundred cells at the most.
        const Board cells = test::randomBoard(seed);
        Board board;
        const int drawn = std::uniform_int_distribution<int>(0, 300)(random);
        for (int i = 0; i < drawn; ++i) {
            const std::size_t at = random() % board.cells.size();
            board.cells[at] = cells.cells[at];
        }
        const BoardPosition cursor{static_cast<int>(random() % 40) + 1, static_cast<int>(random() % 23) + 1};
        const ViewedBoard start = stateAfter(before);
        std::optional<BoardCell> clipboard = start.clipboard;
        if (clipboard && random() % 2 == 0) clipboard = board.cells[random() % board.cells.size()];
        const Typed typed = typeWanted(before, {board, cursor, clipboard});
        EXPECT_EQ(typed.after.board, board);
        EXPECT_EQ(typed.after.cursor, cursor);
        EXPECT_EQ(typed.after.clipboard, clipboard);
        EXPECT_EQ(typed.after.stage, RunStage::editing);
    }
}

}  // namespace
}  // namespace glow
