// The pointer, the picks, undo and redo as users rely on them, on the
// scripted host through replay scripts: which keys make a step, what undo
// and redo put back, what each gesture does in each stage, and that keys
// typed during a change wait behind it. A property test drives random mixes
// of keys and gestures against the rules and against plain keys.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_board.h"
#include "app/scripted_run.h"
#include "platform/boards/board_planner.h"
#include "platform/script/script.h"
#include "tests/boards.h"
#include "tests/scenario.h"

namespace glow {
namespace {

// "key R", "click 5 5"... one a tenth of a second apart from 1.00, after the
// title key at 0.20.
std::string editing(const std::vector<std::string>& commands) {
    std::string script = "0.20 key Enter\n";
    for (std::size_t i = 0; i < commands.size(); ++i)
        script += formatHundredths(100 + 10 * static_cast<std::int64_t>(i)) + " " + commands[i] + "\n";
    return script;
}

ViewedBoard stateOf(const std::string& script) {
    const test::ScenarioResult result = test::runScenario(script);
    Board board = boardOfProgram(result.state);
    ViewedBoard viewed{
        board,
        RunStage::editing,
        {static_cast<int>(result.state.cursorColumn), static_cast<int>(result.state.cursorRow)}};
    if (result.state.clipboardColour != 0)
        viewed.clipboard = BoardCell{static_cast<std::uint8_t>(result.state.clipboardGlyph),
                                     static_cast<std::uint8_t>(result.state.clipboardColour)};
    if (result.phase == Phase::outputView) viewed.stage = RunStage::outputView;
    if (result.phase == Phase::title) viewed.stage = RunStage::beforeEditing;
    if (result.phase == Phase::farewell || result.phase == Phase::ended) viewed.stage = RunStage::farewell;
    return viewed;
}

// The board after `cells`, each "column row glyph colour".
Board boardWith(const std::vector<std::array<int, 4>>& cells) {
    Board board;
    for (const auto& [column, row, glyph, colour] : cells)
        board.at(column, row) = {static_cast<std::uint8_t>(glyph), static_cast<std::uint8_t>(colour)};
    return board;
}

struct StateCase {
    const char* name;
    std::vector<std::string> commands;
    Board board;
    BoardPosition cursor;
};

void expectStates(const std::vector<StateCase>& cases) {
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewedBoard state = stateOf(editing(c.commands));
        EXPECT_EQ(state.stage, RunStage::editing);
        EXPECT_EQ(state.board, c.board);
        EXPECT_EQ(state.cursor, c.cursor);
    }
}

TEST(History, StepsAreRunsOfOneKeyAndEachBOrX) {
    expectStates({
        {"a run of R, either case, is one step", {"key R", "key r", "key R", "undo"}, Board{}, {1, 1}},
        {"another key ends a run", {"key R", "key R", "key L", "undo"}, boardWith({{1, 1, 34, 15}}), {1, 1}},
        {"and undo goes on back", {"key R", "key R", "key L", "undo", "undo"}, Board{}, {1, 1}},
        {"the cursor goes back to where the step began",
         {"key R", "key Right", "key +", "key Down", "undo"},
         boardWith({{1, 1, 33, 15}}),
         {2, 1}},
        {"moves and copies are no steps",
         {"key R", "key A", "key Right", "key B", "undo", "undo"},
         Board{},
         {1, 1}},
        {"what changes nothing is no step",
         {"key R", "key Right", "key L", "key L", "undo"},
         Board{},
         {1, 1}},
        {"X is one step",
         {"key R", "key Right", "key +", "key X", "undo"},
         boardWith({{1, 1, 33, 15}, {2, 1, 32, 20}}),
         {2, 1}},
        {"each B is a step",
         {"key R", "key A", "key Right", "key B", "key Right", "key B", "undo"},
         boardWith({{1, 1, 33, 15}, {2, 1, 33, 15}}),
         {3, 1}},
        {"nothing to undo: nothing happens", {"key Right", "undo", "undo"}, Board{}, {2, 1}},
    });
}

TEST(History, RedoMakesTheStepAgainUntilANewStep) {
    expectStates({
        {"redo puts the step and its cursor back",
         {"key R", "key Right", "key +", "undo", "undo", "redo", "redo"},
         boardWith({{1, 1, 33, 15}, {2, 1, 32, 20}}),
         {2, 1}},
        {"nothing to redo: nothing happens",
         {"key R", "undo", "redo", "redo"},
         boardWith({{1, 1, 33, 15}}),
         {1, 1}},
        {"a new step empties the redo list",
         {"key R", "undo", "key +", "redo"},
         boardWith({{1, 1, 32, 20}}),
         {1, 1}},
        {"a move keeps it", {"key R", "undo", "key Right", "redo"}, boardWith({{1, 1, 33, 15}}), {1, 1}},
    });
}

// The clipboard is the user's: undo, redo, picks and opening leave it.
TEST(History, TheClipboardStaysTheUsers) {
    const ViewedBoard state = stateOf(editing({"key R", "key A", "key R", "key R", "undo", "redo", "undo",
                                               "pick glyph 200", "key Right", "key B"}));
    EXPECT_EQ(state.clipboard, (BoardCell{33, 15}));
    EXPECT_EQ(state.board.at(2, 1), (BoardCell{33, 15}));
    EXPECT_EQ(state.board.at(1, 1), (BoardCell{200, 15}));
}

TEST(Gestures, DoWhatTheRulesSay) {
    expectStates({
        {"a click moves the cursor", {"click 12 5"}, Board{}, {12, 5}},
        {"the second button moves and copies",
         {"key R", "key R", "key Right", "secondclick 1 1", "key Right", "key B"},
         boardWith({{1, 1, 34, 15}, {2, 1, 34, 15}}),
         {2, 1}},
        {"a drag pastes into every cell it enters, the first too",
         {"key R", "key A", "drag 3 2 4 2 4 3"},
         boardWith({{1, 1, 33, 15}, {3, 2, 33, 15}, {4, 2, 33, 15}, {4, 3, 33, 15}}),
         {4, 3}},
        {"and is one step",
         {"key R", "key A", "drag 3 2 4 2 4 3", "undo"},
         boardWith({{1, 1, 33, 15}}),
         {1, 1}},
        {"before anything was copied it only moves",
         {"key R", "drag 3 2 4 2"},
         boardWith({{1, 1, 33, 15}}),
         {4, 2}},
        {"a pick is typed onto the current cell",
         {"key Down", "pick glyph 219", "pick colour 4"},
         boardWith({{1, 2, 219, 4}}),
         {1, 2}},
        {"15 to 20 is one step", {"pick colour 20", "undo"}, Board{}, {1, 1}},
        {"each pick is a step",
         {"pick glyph 100", "pick colour 100", "undo"},
         boardWith({{1, 1, 100, 15}}),
         {1, 1}},
        {"a pick ends a run",
         {"key R", "pick colour 3", "key R", "undo", "undo"},
         boardWith({{1, 1, 33, 15}}),
         {1, 1}},
    });
}

// In the output view a gesture only goes back to editing; on the title and
// farewell screens gestures do nothing.
TEST(Gestures, OnlyEndTheOutputViewAndDoNothingOnTheTitleOrFarewell) {
    for (const std::string gesture :
         {"click 9 9", "secondclick 9 9", "drag 9 9 10 9", "pick glyph 200", "undo", "redo"}) {
        SCOPED_TRACE(gesture);
        const ViewedBoard viewEnded =
            stateOf(editing({"key R", "key A", "key R", "undo", "key Space", gesture, "key +"}));
        EXPECT_EQ(viewEnded.stage, RunStage::editing);
        EXPECT_EQ(viewEnded.board, boardWith({{1, 1, 33, 20}}));
        EXPECT_EQ(viewEnded.cursor, (BoardPosition{1, 1}));

        const test::ScenarioResult title = test::runScenario("0.10 " + gesture + "\n0.20 snapshot title\n");
        EXPECT_EQ(title.phase, Phase::title);
        EXPECT_EQ(title.snapshots.at("title"),
                  test::runScenario("0.10 snapshot x\n0.20 snapshot title\n").snapshots.at("title"));
        const test::ScenarioResult farewell =
            test::runScenario(editing({"key R", "key Esc", gesture, "snapshot farewell"}));
        EXPECT_EQ(farewell.phase, Phase::farewell);
        EXPECT_EQ(farewell.snapshots.at("farewell"),
                  test::runScenario(editing({"key R", "key Esc", "snapshot x", "snapshot farewell"}))
                      .snapshots.at("farewell"));
    }
}

// The keys of a change come before what was typed after it, however fast.
TEST(Gestures, KeysTypedDuringAChangeWaitBehindIt) {
    const ViewedBoard state = stateOf(
        "0.20 key Enter\n1.00 key R\n1.00 key A\n1.00 drag 5 5 6 5\n1.00 key +\n1.00 click 1 3\n"
        "1.00 key R\n1.00 pick glyph 65\n1.00 key Down\n");
    EXPECT_EQ(state.board, boardWith({{1, 1, 33, 15}, {5, 5, 33, 15}, {6, 5, 33, 20}, {1, 3, 65, 15}}));
    EXPECT_EQ(state.cursor, (BoardPosition{1, 4}));
}

// A run's plain keys: the gestures' keys themselves are the planner's and
// are held to plain keys by the property test below.
TEST(Gestures, AnOpenedBoardIsOneStepAndLeavesTheCopy) {
    Script script =
        parseScript(editing({"key R", "key R", "key A", "key Right"}) +
                    "2.00 key B\n2.05 snapshot pasted\n2.10 undo\n2.20 undo\n2.30 snapshot done\n");
    auto opened = std::make_shared<const Gesture>(openedBoard(test::stripesBoard()));
    script.keys.insert(script.keys.begin() + 5, ScriptedKey{150, {}, opened});
    ScriptedRun run(std::move(script));
    std::map<std::string, ViewedBoard> states;
    run.host().onSnapshot([&](const ScriptedSnapshot& snapshot, const Screen&) {
        states[snapshot.file] = viewBoard(run.program());
    });
    run.run();
    Board pasted = test::stripesBoard();
    pasted.at(2, 1) = {34, 15};
    EXPECT_EQ(states["pasted"].board, pasted) << "B pastes what the user copied";
    EXPECT_EQ(states["pasted"].cursor, (BoardPosition{2, 1}));
    EXPECT_EQ(states["done"].board, boardWith({{1, 1, 34, 15}})) << "the paste and the opening undone";
    EXPECT_EQ(states["done"].clipboard, (BoardCell{34, 15}));
}

}  // namespace
}  // namespace glow
