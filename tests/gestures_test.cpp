// The pointer, the picks, undo and redo as users rely on them, on the
// scripted host through replay scripts: which keys make a step, what undo
// and redo put back, what each gesture does in each stage, and that keys
// typed during a change wait behind it. A property test drives random mixes
// of keys and gestures against the rules and against plain keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/kept_history.h"
#include "app/program_board.h"
#include "app/scripted_run.h"
#include "platform/boards/board_planner.h"
#include "platform/script/script.h"
#include "platform/script/script_writing.h"
#include "tests/boards.h"
#include "tests/scenario.h"

namespace glow {
namespace {

// "key R", "click 5 5"... one a tenth of a second apart from 1.00, after the
// title key at 0.20.
std::string editing(const std::vector<std::string>& commands) {
    std::string script = "0.20 key Enter\n";
    // The third command, for instance, runs at 1.20. Tests below rely on these times when they
    // slip in further keys or look for a line of a journal.
    for (std::size_t i = 0; i < commands.size(); ++i)
        script += formatHundredths(100 + 10 * static_cast<std::int64_t>(i)) + " " + commands[i] + "\n";
    return script;
}

// Runs the script to its end and turns the program's final state into the board, cursor, copy and
// stage that the tests compare.
ViewedBoard stateOf(const std::string& script) {
    const test::ScenarioResult result = test::runScenario(script);
    Board board = boardOfProgram(result.state);
    ViewedBoard viewed{
        board,
        RunStage::editing,
        {static_cast<int>(result.state.cursorColumn), static_cast<int>(result.state.cursorRow)}};
    // Colours start at 1, so a clipboard colour of 0 means that nothing has been copied yet.
    if (result.state.clipboardColour != 0)
        viewed.clipboard = BoardCell{static_cast<std::uint8_t>(result.state.clipboardGlyph),
                                     static_cast<std::uint8_t>(result.state.clipboardColour)};
    if (result.phase == Phase::outputView) viewed.stage = RunStage::outputView;
    if (result.phase == Phase::title) viewed.stage = RunStage::beforeEditing;
    // A program that has ended counts as being on the farewell screen, as the view has no stage of
    // its own for it.
    if (result.phase == Phase::farewell || result.phase == Phase::ended) viewed.stage = RunStage::farewell;
    return viewed;
}

// The board after `cells`, each "column row glyph colour".
Board boardWith(const std::vector<std::array<int, 4>>& cells) {
    // Cells that are not named stay as a new board has them, glyph 32 in colour 15. Columns and
    // rows count from 1.
    Board board;
    for (const auto& [column, row, glyph, colour] : cells)
        board.at(column, row) = {static_cast<std::uint8_t>(glyph), static_cast<std::uint8_t>(colour)};
    return board;
}

// What must be true after the commands, typed into a newly started program.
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

// On a new board R makes glyph 33 and + turns colour 15 into 20. The case in which nothing changes
// presses L on glyph 32, the lowest, so the one undo reaches back to the R before it.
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

// In the last case the cursor has moved to column 2 by the time of the redo, which brings it back
// to column 1, where the step had ended.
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
    // A copies glyph 33. The two R make 35, undo, redo and undo end at 33 again, and the pick
    // makes the cell 200. B still pastes 33 into the next cell, so none of these touched the copy.
    const ViewedBoard state = stateOf(editing({"key R", "key A", "key R", "key R", "undo", "redo", "undo",
                                               "pick glyph 200", "key Right", "key B"}));
    EXPECT_EQ(state.clipboard, (BoardCell{33, 15}));
    EXPECT_EQ(state.board.at(2, 1), (BoardCell{33, 15}));
    EXPECT_EQ(state.board.at(1, 1), (BoardCell{200, 15}));
}

// The case of the second button ends with B in column 2: it pastes the 34 taken from column 1 by
// the click, as no A was typed. In the last case the two undos take back the second R and then the
// pick, which shows that the R after the pick did not join the first.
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
    // The copies are strings, as the list holds literals and the script below is put together with
    // +.
    for (const std::string gesture :
         {"click 9 9", "secondclick 9 9", "drag 9 9 10 9", "pick glyph 200", "undo", "redo"}) {
        SCOPED_TRACE(gesture);
        // The keys before Space leave a copy to paste, a step to undo and one to redo, so each
        // gesture would have something to change. The + afterwards proves the stage: in the editor
        // it makes colour 20, while in the output view it would merely end the view and the colour
        // would stay 15.
        const ViewedBoard viewEnded =
            stateOf(editing({"key R", "key A", "key R", "undo", "key Space", gesture, "key +"}));
        EXPECT_EQ(viewEnded.stage, RunStage::editing);
        EXPECT_EQ(viewEnded.board, boardWith({{1, 1, 33, 20}}));
        EXPECT_EQ(viewEnded.cursor, (BoardPosition{1, 1}));

        const test::ScenarioResult title = test::runScenario("0.10 " + gesture + "\n0.20 snapshot title\n");
        EXPECT_EQ(title.phase, Phase::title);
        // The other run takes a snapshot where this one has its gesture, so that both title
        // pictures belong to the same moment and the blinking block cannot differ.
        EXPECT_EQ(title.snapshots.at("title"),
                  test::runScenario("0.10 snapshot x\n0.20 snapshot title\n").snapshots.at("title"));
        const test::ScenarioResult farewell =
            test::runScenario(editing({"key R", "key Esc", gesture, "snapshot farewell"}));
        EXPECT_EQ(farewell.phase, Phase::farewell);
        // Commands get their times from their place in the list, so the extra snapshot keeps the
        // farewell picture at 1.30 in both runs.
        EXPECT_EQ(farewell.snapshots.at("farewell"),
                  test::runScenario(editing({"key R", "key Esc", "snapshot x", "snapshot farewell"}))
                      .snapshots.at("farewell"));
    }
}

// The keys of a change come before what was typed after it, however fast.
TEST(Gestures, KeysTypedDuringAChangeWaitBehindIt) {
    // All commands after the title key share one time. The + must find the cursor at 6 5, where
    // the drag ends; if it overtook the drag it would colour 1 1. In the same way R waits for the
    // click, the pick for R and Down for the pick, which leaves the cursor on row 4.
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
    // Place 5 follows the title key and the four commands, and 1.50 lies between Right at 1.30 and
    // B at 2.00, so the times stay in order. The key text is empty, as it must be for a gesture.
    script.keys.insert(script.keys.begin() + 5, ScriptedKey{150, {}, opened});
    ScriptedRun run(std::move(script));
    std::map<std::string, ViewedBoard> states;
    // Reads the program at the moment of each snapshot, since later commands change it before the
    // run returns.
    run.host().onSnapshot([&](const ScriptedSnapshot& snapshot, const Screen&) {
        states[snapshot.file] = viewBoard(run.program());
    });
    run.run();
    Board pasted = test::stripesBoard();
    // Opening left the cursor at 2 1, so that is the cell B pastes into.
    pasted.at(2, 1) = {34, 15};
    EXPECT_EQ(states["pasted"].board, pasted) << "B pastes what the user copied";
    EXPECT_EQ(states["pasted"].cursor, (BoardPosition{2, 1}));
    // The first undo takes back the paste and the second the whole opened board. The two R typed
    // before are an older step and remain.
    EXPECT_EQ(states["done"].board, boardWith({{1, 1, 34, 15}})) << "the paste and the opening undone";
    EXPECT_EQ(states["done"].clipboard, (BoardCell{34, 15}));
}

// After an earlier run's board comes back with its kept keys, undo goes on
// back through that run's steps.
TEST(History, AKeptRunsStepsComeBackWithItsBoard) {
    const std::string earlier = editing({"key R", "key R", "key Right", "key +", "pick glyph 65"});
    const std::optional<KeptRun> kept = historyOfKeptKeys(earlier);
    ASSERT_TRUE(kept);
    // The two R are one step, the + is the second and the pick the third; the move adds none.
    EXPECT_EQ(kept->history.stepsToUndo(), 3u);
    EXPECT_EQ(kept->history.stepsToRedo(), 0u);
    EXPECT_FALSE(historyOfKeptKeys("1.00 key Nope\n")) << "kept keys that do not read";
    const Board last = boardWith({{1, 1, 34, 15}, {2, 1, 65, 20}});
    // The kept keys lead to this very board, which is the condition for taking over their steps
    // when it is opened with them below.
    ASSERT_EQ(kept->board, last);

    Script script = parseScript(editing({"key Down", "key R", "snapshot before"}) +
                                "2.00 undo\n2.05 snapshot 1\n2.10 undo\n2.15 snapshot 2\n2.20 undo\n"
                                "2.25 snapshot 3\n2.30 undo\n2.35 snapshot 4\n");
    // Place 3 follows the title key, Down and R and comes before the first undo. Snapshots are
    // held in a list of their own and do not count.
    script.keys.insert(script.keys.begin() + 3,
                       ScriptedKey{150, {}, std::make_shared<const Gesture>(openedBoard(last, earlier))});
    ScriptedRun run(std::move(script));
    std::map<std::string, ViewedBoard> states;
    run.host().onSnapshot([&](const ScriptedSnapshot& snapshot, const Screen&) {
        states[snapshot.file] = viewBoard(run.program());
    });
    run.run();
    // The three undos take back the pick, the + and the two R in turn, each putting the cursor
    // where that step began.
    EXPECT_EQ(states["1"].board, boardWith({{1, 1, 34, 15}, {2, 1, 32, 20}}));
    EXPECT_EQ(states["1"].cursor, (BoardPosition{2, 1}));
    EXPECT_EQ(states["2"].board, boardWith({{1, 1, 34, 15}}));
    EXPECT_EQ(states["3"].board, Board{});
    EXPECT_EQ(states["3"].cursor, (BoardPosition{1, 1}));
    EXPECT_EQ(states["4"].board, Board{}) << "the run's own steps before the board came back are not undone";
}

// Kept keys that lead to another board than the one brought back (an
// earlier board of that run) are not its history: the board is one step.
TEST(History, KeptKeysOfAnotherBoardMakeTheBoardOneStep) {
    // These keys end with glyph 34 at 1 1 and colour 20 at 2 1, not with the board opened below.
    const std::string earlier = editing({"key R", "key R", "key Right", "key +"});
    const Board other = boardWith({{5, 5, 65, 20}});
    Script script =
        parseScript(editing({"key Down", "key R", "snapshot before"}) + "2.00 undo\n2.05 snapshot 1\n");
    // Opened at 1.50, after the snapshot at 1.20 has recorded the board that the undo has to bring
    // back.
    script.keys.insert(script.keys.begin() + 3,
                       ScriptedKey{150, {}, std::make_shared<const Gesture>(openedBoard(other, earlier))});
    ScriptedRun run(std::move(script));
    std::map<std::string, ViewedBoard> states;
    run.host().onSnapshot([&](const ScriptedSnapshot& snapshot, const Screen&) {
        states[snapshot.file] = viewBoard(run.program());
    });
    run.run();
    EXPECT_EQ(states["1"].board, states["before"].board) << "undo takes the brought-back board away whole";
}

// A journal that holds the gestures in place of their keys makes the same
// history again, undo and redo included.
TEST(History, AJournalOfKeysAndGesturesMakesTheSameHistory) {
    // The final L meets glyph 32 and changes nothing, so it makes no step and leaves the redo list
    // alone. The last undo therefore takes back the colour pick, and one step is left to redo.
    Script script = parseScript(editing({"key R", "key A", "drag 2 2 3 2", "pick colour 100", "undo",
                                         "key Right", "redo", "click 9 9", "key L", "undo"}));
    ScriptedRun run(std::move(script));
    std::string journal;
    run.host().hand().onScriptableGesture([&](const Gesture& gesture) {
        journal += scriptGestureLine(run.host().elapsedHundredths(), gesture);
    });
    run.host().onKeyTaken([&](const KeyText& key) {
        // The gesture's own line stands for these keys. Writing them as well would carry out the
        // change twice when the journal is read.
        if (!run.host().hand().lastKeyTypedForGesture())
            journal += scriptKeyLine(run.host().elapsedHundredths(), key);
    });
    run.run();
    EXPECT_NE(journal.find("1.20 drag 2 2 3 2\n"), std::string::npos) << journal;
    // The script types no B itself, so one in the journal could come only from the drag.
    EXPECT_EQ(journal.find("key B"), std::string::npos) << "the drag's keys are not written";
    const EditHistory original = run.history();
    const std::optional<KeptRun> again = historyOfKeptKeys(journal);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->history.stepsToUndo(), original.stepsToUndo());
    EXPECT_EQ(again->history.stepsToRedo(), original.stepsToRedo());
    EXPECT_EQ(original.stepsToRedo(), 1u);
    // The journal is also run through the whole program, not just read for its steps, and has to
    // end on the same board.
    EXPECT_EQ(stateOf(journal).board, boardOfProgram(run.program().state()));
}

// The rules of the steps, the gestures and the stages written once more,
// plainly: a board, a cursor, a clipboard and two lists of whole boards.
class RulesModel {
public:
    enum class Stage { title, editing, view };

    Stage stage = Stage::title;
    Board board;
    BoardPosition cursor;
    std::optional<BoardCell> clipboard;

    // On the title and in the output view any key leads to the editor and does nothing else; only
    // coming from the title sets the cursor to 1 1.
    void key(const std::string& token) {
        if (stage != Stage::editing) {
            if (stage == Stage::title) cursor = {1, 1};
            stage = Stage::editing;
            return;
        }
        // Makes r and R the same command, so they share a run. Longer names such as Up stay as
        // they are.
        const std::string command =
            token.size() == 1 ? std::string(1, static_cast<char>(std::toupper(token[0]))) : token;
        const bool run = command == "R" || command == "L" || command == "+" || command == "-";
        // A run goes on only while the same key repeats. B and X open a step too, but are no run
        // keys, so whatever comes next closes it: B B is two steps, R r R is one.
        if (!(open_ && open_->runKey == command && run)) {
            close();
            // The step is opened before the key takes effect, so it holds the board and cursor as
            // they were.
            if (run || command == "B" || command == "X") open_ = Open{command, board, cursor};
        }
        BoardCell& cell = board.at(cursor.column, cursor.row);
        if (command == "Up") cursor.row = std::max(1, cursor.row - 1);
        if (command == "Down") cursor.row = std::min(kBoardRows, cursor.row + 1);
        if (command == "Left") cursor.column = std::max(1, cursor.column - 1);
        if (command == "Right") cursor.column = std::min(kBoardColumns, cursor.column + 1);
        // The sum is an int, so 255 + 1 is 256 and is cut back to 255 instead of wrapping to 0.
        if (command == "R") cell.glyph = static_cast<std::uint8_t>(std::min(255, cell.glyph + 1));
        if (command == "L") cell.glyph = static_cast<std::uint8_t>(std::max(32, cell.glyph - 1));
        if (command == "+")
            cell.colour = static_cast<std::uint8_t>(cell.colour == 15 ? 20 : std::min(245, cell.colour + 1));
        if (command == "-")
            cell.colour = static_cast<std::uint8_t>(cell.colour == 20 ? 15 : std::max(1, cell.colour - 1));
        if (command == "A") clipboard = cell;
        // With nothing copied, B writes glyph 32 in colour 1. A drag differs: without a copy it
        // moves the cursor and writes nothing.
        if (command == "B") cell = clipboard.value_or(BoardCell{32, 1});
        if (command == "X") board = Board{};
        if (command == "Space") stage = Stage::view;
    }

    // Gestures do nothing on the title. Elsewhere each one first ends an open run, and in the
    // output view it is then used up by going back to the editor.
    void gesture(const Gesture& gesture) {
        if (stage == Stage::title) return;
        close();
        if (stage == Stage::view) {
            stage = Stage::editing;
            return;
        }
        if (const auto* click = std::get_if<Click>(&gesture)) cursor = click->cell;
        if (const auto* click = std::get_if<SecondClick>(&gesture)) {
            cursor = click->cell;
            clipboard = board.at(cursor.column, cursor.row);
        }
        if (const auto* drag = std::get_if<Drag>(&gesture)) {
            // One step covers the whole drag, opened before the first cell so that undo brings the
            // cursor back to where it was before the drag. Without a copy the board stays the same
            // and closing drops the step.
            open_ = Open{"drag", board, cursor};
            for (const BoardPosition cell : drag->cells) {
                cursor = cell;
                if (clipboard) board.at(cell.column, cell.row) = *clipboard;
            }
            close();
        }
        if (const auto* pick = std::get_if<Pick>(&gesture)) {
            open_ = Open{"pick", board, cursor};
            BoardCell& cell = board.at(cursor.column, cursor.row);
            (pick->kind == Pick::Kind::glyph ? cell.glyph : cell.colour) =
                static_cast<std::uint8_t>(pick->value);
            close();
        }
        if (std::holds_alternative<Undo>(gesture) && !done_.empty()) {
            // The step changes lists before it is used, so its board and cursor are read from the
            // end of the other list. Redo mirrors this with the state after the step.
            undone_.push_back(done_.back());
            done_.pop_back();
            board = undone_.back().before;
            cursor = undone_.back().cursorBefore;
        }
        if (std::holds_alternative<Redo>(gesture) && !undone_.empty()) {
            done_.push_back(undone_.back());
            undone_.pop_back();
            board = done_.back().after;
            cursor = done_.back().cursorAfter;
        }
    }

private:
    // A step still being made: its key, or a word for the gesture, and the state before it.
    struct Open {
        std::string runKey;
        Board before;
        BoardPosition cursor;
    };
    // Whole boards before and after, so undo and redo are plain assignments and need not know what
    // the step did.
    struct Step {
        Board before, after;
        BoardPosition cursorBefore, cursorAfter;
    };
    // Ends the open step, if there is one, and keeps it only if the board has changed. A step
    // without effect, such as L on glyph 32, thus also leaves the redo list as it was. It runs
    // before the next key moves the cursor, so the position stored last is the one where the step
    // was made.
    void close() {
        if (open_ && open_->before != board) {
            done_.push_back({open_->before, board, open_->cursor, cursor});
            undone_.clear();
        }
        open_.reset();
    }

    // Set while a run may still go on or after a B or X, and empty at the end of each gesture.
    std::optional<Open> open_;
    // The newest step is last in each list: undo takes from the end of the first, redo from the
    // end of the second.
    std::vector<Step> done_, undone_;
};

// Plain keys from one state of the rules to the next, as a user would type
// them by hand: the arrows to each changed cell and its steps, A where the
// copy changed; never B.
std::vector<std::string> plainKeys(const RulesModel& from, const RulesModel& to) {
    // Any key ends the output view, and F1 matches no command; the gesture that ended it changed
    // nothing else.
    if (from.stage == RulesModel::Stage::view && to.stage == RulesModel::Stage::editing) return {"F1"};
    std::vector<std::string> keys;
    // Follows the cursor as the keys written so far would move it, so each trip starts where the
    // previous one ended.
    BoardPosition at = from.cursor;
    const auto moveTo = [&](BoardPosition cell) {
        for (; at.column < cell.column; ++at.column)
            keys.emplace_back("Right");
        for (; at.column > cell.column; --at.column)
            keys.emplace_back("Left");
        for (; at.row < cell.row; ++at.row)
            keys.emplace_back("Down");
        for (; at.row > cell.row; --at.row)
            keys.emplace_back("Up");
    };
    for (int row = 1; row <= kBoardRows; ++row) {
        for (int column = 1; column <= kBoardColumns; ++column) {
            const BoardCell before = from.board.at(column, row);
            const BoardCell after = to.board.at(column, row);
            if (before == after) continue;
            moveTo({column, row});
            // From glyph 33 to 36 this writes three R, from 36 to 33 three L.
            for (int glyph = before.glyph; glyph != after.glyph; glyph += glyph < after.glyph ? 1 : -1)
                keys.emplace_back(glyph < after.glyph ? "R" : "L");
            // The step from 15 to 20 has to count as one, since a single + or - makes that jump.
            for (int step = colourSteps(before.colour, after.colour); step > 0; --step)
                keys.emplace_back(after.colour > before.colour ? "+" : "-");
        }
    }
    // The cursor must arrive before A is typed, because A copies the cell under it. Of the
    // gestures only the second click changes the copy, and it takes it from the cell where it
    // leaves the cursor.
    moveTo(to.cursor);
    if (to.clipboard != from.clipboard) keys.emplace_back("A");
    return keys;
}

// Column and row count from 1, so the remainders are moved up by one.
std::string randomCell(std::mt19937& random) {
    return std::to_string(random() % kBoardColumns + 1) + " " + std::to_string(random() % kBoardRows + 1);
}

// A gesture of a replay script, at random.
std::string randomGesture(std::mt19937& random) {
    switch (random() % 7) {
        case 0: return "click " + randomCell(random);
        case 1: return "secondclick " + randomCell(random);
        case 2: {
            // One to five cells, which need not be neighbours and may repeat.
            std::string drag = "drag";
            for (auto cells = 1 + random() % 5; cells > 0; --cells)
                drag += " " + randomCell(random);
            return drag;
        }
        // Gives 32 to 255, the full range of glyphs.
        case 3: return "pick glyph " + std::to_string(32 + random() % 224);
        case 4: {
            // There are 241 colours, 1 to 15 and 20 to 245. Draws up to 15 stand as they are and
            // later ones skip the gap: 16 becomes 20 and 241 becomes 245.
            const int colour = static_cast<int>(1 + random() % 241);
            return "pick colour " + std::to_string(colour <= 15 ? colour : colour + 4);
        }
        case 5: return "undo";
        default: return "redo";
    }
}

// Every screen of a random mix of keys and gestures is the screen of the
// same states reached by plain keys, and every state is the rules' own.
TEST(Gestures, RandomMixesGiveTheScreensOfPlainKeys) {
    // Entries that stand twice are drawn more often. The names undo and redo are no keys; the loop
    // below turns them into gestures.
    const std::vector<std::string> keys = {"R",     "r", "R", "L", "+",     "-",  "Up",   "Down", "Left",
                                           "Right", "A", "B", "X", "Space", "F1", "undo", "undo", "redo"};
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        RulesModel rules;
        std::string mixed;
        std::string plain;
        std::vector<RulesModel> expected;
        for (int i = 0; i < 120; ++i) {
            // Commands come every half second from 0.20, each with its snapshot 0.30 later. Both
            // scripts use the same times, so the blinking block is in the same state in both
            // pictures.
            const std::string at = formatHundredths(20 + 50 * i);
            const std::string snapshot =
                formatHundredths(50 + 50 * i) + " snapshot " + std::to_string(i) + "\n";
            // The state before the command is needed to work out which plain keys lead to the new
            // one.
            const RulesModel before = rules;
            // The first command is random and so tries gestures on the title too. The second is
            // Enter, which leaves the title, unless the draw below replaces it by a gesture.
            std::string token = i == 1 ? "Enter" : keys[random() % keys.size()];
            if (token == "undo" || token == "redo" || random() % 3 == 0) {
                const std::string gesture =
                    token == "undo" || token == "redo" ? token : randomGesture(random);
                mixed += at + " " + gesture + "\n";
                // The rules get the gesture as the parser reads it from the same words the program
                // is given, so both work on the same cells and values.
                rules.gesture(*parseScript("0 " + gesture + "\n").keys.at(0).gesture);
                // Nothing is written when the gesture changed nothing. Undo and redo, too, become
                // ordinary edits here, so the plain script contains no gesture at all.
                for (const std::string& key : plainKeys(before, rules))
                    plain += at + " key " + key + "\n";
            } else {
                // A key is the same in both scripts. Even B pastes the same cell, as the A written
                // for a second click keeps the two copies equal.
                mixed += at + " key " + token + "\n";
                plain += at + " key " + token + "\n";
                rules.key(token);
            }
            mixed += snapshot;
            plain += snapshot;
            expected.push_back(rules);
        }
        Script mixedScript = parseScript(mixed);
        ScriptedRun run(std::move(mixedScript));
        std::vector<ViewedBoard> states;
        std::vector<ScreenPixels> mixedScreens;
        // Takes state and picture together after each command, so that place i in both lists
        // belongs to command i.
        run.host().onSnapshot([&](const ScriptedSnapshot&, const Screen& screen) {
            states.push_back(viewBoard(run.program()));
            mixedScreens.push_back(screen.pixels());
        });
        run.run();
        const test::ScenarioResult byHand = test::runScenario(plain);
        // Stops here if snapshots are missing, as the loop uses one index for both lists.
        ASSERT_EQ(states.size(), expected.size());
        for (std::size_t i = 0; i < states.size(); ++i) {
            SCOPED_TRACE("after command " + std::to_string(i));
            if (expected[i].stage == RulesModel::Stage::title) continue;
            EXPECT_EQ(states[i].board, expected[i].board);
            EXPECT_EQ(states[i].clipboard, expected[i].clipboard);
            // In the output view the cursor is left out; board, copy and picture are still
            // compared.
            if (expected[i].stage == RulesModel::Stage::editing) {
                EXPECT_EQ(states[i].cursor, expected[i].cursor);
            }
            // The first differing picture ends the whole test, later seeds included. Its name
            // gives seed and command, so "mix-3-17" is command 17 of seed 3.
            ASSERT_TRUE(test::screensEqual(mixedScreens[i], byHand.snapshots.at(std::to_string(i)),
                                           "mix-" + std::to_string(seed) + "-" + std::to_string(i)));
        }
    }
}

}  // namespace
}  // namespace glow
