// build/glowmarquint in an X server of the test's own: the board survives
// kill -9 and comes back with Ctrl+O, its steps with it for undo and redo,
// a file opens after the title screen, and a command line that is wrong
// opens no window.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/hosts/posix/kept_boards_folder.h"
#include "tests/boards.h"
#include "tests/scenario.h"
#include "tests/window/editor_in_x.h"
#include "tests/window/screen_in_frame.h"
#include "tests/window/x_server.h"

namespace glow {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The board of Enter R R R + + Right R: "#" in colour 21, then "!".
Board paintedBoard() {
    Board board;
    // A cell is its glyph, then its colour. On an empty cell the first R gives 33 and the third
    // 35. The second cell has colour 15, so the two presses of + changed only the first.
    board.at(1, 1) = {35, 21};
    board.at(2, 1) = {33, 15};
    return board;
}

class WindowKeeping : public EditorInX {
protected:
    WindowKeeping() : EditorInX("glow-keeping", {kReplay}) {}

    void SetUp() override {
        EditorInX::SetUp();
        // A skip in the base class only returns from its own SetUp. Without this check, `folder`
        // would still be empty and "home" would be created in the working directory.
        if (IsSkipped()) return;
        fs::create_directories(folder / "home");
        kept = folder / "state" / "glowmarquint";
    }

    std::map<std::string, std::string> environment() const {
        std::map<std::string, std::string> environment = xEnvironment();
        // Both folders are moved, so a run neither finds the boards of the user running the tests
        // nor adds to them. `kept` has to agree with XDG_STATE_HOME here.
        environment["HOME"] = (folder / "home").string();
        environment["XDG_STATE_HOME"] = (folder / "state").string();
        environment["GLOWMARQUINT_KEEPING"] = "";
        return environment;
    }

    // The kept boards' folder, made as the program makes it: the user's alone.
    void makeKeptFolder() const {
        fs::create_directories(kept);
        fs::permissions(kept, fs::perms::owner_all);
    }

    Window startProgram(const std::vector<std::string>& arguments = {}) {
        return startWindow(arguments, environment());
    }

    // The boards kept so far, by file.
    std::map<fs::path, Board> keptBoards() const {
        std::map<fs::path, Board> boards;
        // The folder may not exist before the first board is kept. With an error code the iterator
        // is then simply at its end and the result is empty, where the other constructor would
        // throw.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(kept, error)) {
            if (entry.path().extension() != ".png") continue;
            try {
                boards[entry.path()] = readKeptBoard(entry.path());
            } catch (const std::exception&) {
                // Being written: seen whole on the next look.
            }
        }
        return boards;
    }

    bool keeps(const Board& board) const {
        for (const auto& [path, keptBoard] : keptBoards()) {
            if (keptBoard == board) return true;
        }
        return false;
    }

    // The kept journals' text, all of them.
    std::string journal() const {
        std::string text;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(kept, error)) {
            if (entry.path().extension() == ".replay") text += fileText(entry.path());
        }
        return text;
    }

    // How long `board` took to be kept, from now; ten seconds at most.
    std::chrono::steady_clock::duration untilKept(const Board& board) const {
        const auto from = std::chrono::steady_clock::now();
        while (!keeps(board) && std::chrono::steady_clock::now() - from < 10s)
            std::this_thread::sleep_for(10ms);
        return std::chrono::steady_clock::now() - from;
    }

    // kill -9, and its window gone with its X connection.
    void killNine() {
        program->signal(SIGKILL);
        EXPECT_EQ(program->waitForExit(10s), 128 + SIGKILL);
        while (findWindow(x->display(), kTitle) != 0)
            std::this_thread::sleep_for(20ms);
    }

    ::testing::AssertionResult titleSays(Window window, const std::string& words) {
        // If the words never come, the failure shows the last title read, which tells a wrong
        // message from a missing one.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string title;
        while (std::chrono::steady_clock::now() < deadline) {
            title = windowTitle(x->display(), window);
            if (title.find(words) != std::string::npos) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(20ms);
        }
        return ::testing::AssertionFailure() << "the title says '" << title << "', not '" << words << "'";
    }

    // Waits for the output view of `board`: the whole screen, no cursor.
    ::testing::AssertionResult showsBoard(Window window, const Board& board, const std::string& name) {
        const ScreenPixels expected = drawnBoard(board);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        ScreenPixels shown{};
        while (std::chrono::steady_clock::now() < deadline) {
            // A frame that could not be taken is not a failure: the next round tries again until
            // the deadline.
            if (const auto frame = takeFrame(x->display(), window)) {
                std::string barsProblem;
                shown = screenShown(*frame, expected, barsProblem);
                if (shown == expected) return ::testing::AssertionSuccess();
            }
            std::this_thread::sleep_for(50ms);
        }
        // Only reached when time has run out. The last frame is compared once more so that the
        // failure is reported under `name`.
        return screensEqual(shown, expected, name);
    }

    fs::path kept;
};

TEST_F(WindowKeeping, TheBoardSurvivesKillNineAndCtrlOBringsItBack) {
    Window window = startProgram();
    ASSERT_NE(window, 0u) << "no window came up";
    EXPECT_TRUE(titleSays(window, "New: paint with the mouse; Ctrl+P picks, Ctrl+Z undoes"))
        << "the first start";
    type({"Return", "r", "r", "r", "plus", "plus", "Right", "r"});
    // Kept within a second of the last key; the machine may be busy.
    const auto keptAfter = untilKept(paintedBoard());
    ASSERT_TRUE(keeps(paintedBoard())) << "the board was not kept in " << kept;
    EXPECT_LT(keptAfter, 2s) << "kept "
                             << std::chrono::duration_cast<std::chrono::milliseconds>(keptAfter).count()
                             << " ms after the last key";
    killNine();

    window = startProgram();
    ASSERT_NE(window, 0u) << "no window came up again";
    EXPECT_TRUE(titleSays(window, "Ctrl+O brings back the board of "));
    type({"ctrl+o"});
    EXPECT_TRUE(titleSays(window, "Brought back the board of "));
    type({"space"});
    EXPECT_TRUE(showsBoard(window, paintedBoard(), "brought-back"));

    // Painted on and brought back again: the board before Ctrl+O is kept,
    // and the next Ctrl+O brings it back.
    Board changed = paintedBoard();
    changed.at(1, 1).glyph = 36;
    type({"Escape", "r", "ctrl+o", "space"});
    EXPECT_TRUE(showsBoard(window, paintedBoard(), "the-one-before"));
    EXPECT_TRUE(keeps(changed));
    type({"Escape", "ctrl+o", "space"});
    EXPECT_TRUE(showsBoard(window, changed, "back-again"));

    type({"Escape", "Escape", "Return"});
    EXPECT_EQ(program->waitForExit(20s), 0);
    EXPECT_EQ(programOutput(), "");
}

// After kill -9 the next run's Ctrl+O brings the board back with the
// killed run's steps, made again from its kept keys: Ctrl+Z goes back
// through them (a drag one step however many cells it pasted), Ctrl+Y
// forward again, each screen the replay tool's for that run's gestures.
TEST_F(WindowKeeping, AfterKillNineUndoGoesOnBackThroughTheKilledRunsSteps) {
    // Read in two parts, kept as one drag.
    const std::string drag = dragThrough({{5, 5}, {8, 5}, {8, 7}});
    const auto screens = replayScreens(
        folder,
        "0.50 key Enter\n0.60 key r\n0.70 key r\n0.80 key a\n0.90 key Right\n1.00 key +\n1.10 " + drag +
            "\n1.60 click 1 1\n2.00 undo\n2.10 undo\n2.20 undo\n2.30 undo\n2.40 redo\n",
        {{"1.50", "painted"},
         {"1.70", "brought-back"},
         {"2.05", "drag-undone"},
         {"2.15", "colour-undone"},
         {"2.25", "all-undone"},
         {"2.35", "nothing-left"},
         {"2.50", "redone"}});
    Board painted;
    painted.at(1, 1) = {34, 15};
    painted.at(2, 1) = {32, 20};
    for (int column = 5; column <= 8; ++column)
        painted.at(column, 5) = {34, 15};
    painted.at(8, 6) = {34, 15};
    painted.at(8, 7) = {34, 15};

    Window window = startProgram();
    ASSERT_NE(window, 0u) << "no window came up";
    type({"Return", "r", "r", "a", "Right", "plus"});
    pointer(moveTo(window, {5, 5}));
    pointer({"mousedown", "1"});
    pointer(moveTo(window, {8, 5}));
    pointer(moveTo(window, {8, 7}));
    pointer({"mouseup", "1"});
    ASSERT_TRUE(showsScreen(window, screens.at("painted"), {8, 7}, "painted"));
    untilKept(painted);
    ASSERT_TRUE(keeps(painted)) << "the board was not kept in " << kept;
    // The journal is written after the board: killed between the two, the
    // board comes back as one step.
    const auto journalled = std::chrono::steady_clock::now() + 10s;
    while (journal().find(drag) == std::string::npos && std::chrono::steady_clock::now() < journalled)
        std::this_thread::sleep_for(10ms);
    ASSERT_NE(journal().find(drag), std::string::npos) << journal();
    killNine();

    window = startProgram();
    ASSERT_NE(window, 0u) << "no window came up again";
    type({"ctrl+o"});
    EXPECT_TRUE(titleSays(window, "Brought back the board of "));
    EXPECT_TRUE(showsScreen(window, screens.at("brought-back"), {1, 1}, "brought-back"));
    type({"ctrl+z"});
    EXPECT_TRUE(showsScreen(window, screens.at("drag-undone"), {2, 1}, "drag-undone"));
    type({"ctrl+z"});
    EXPECT_TRUE(showsScreen(window, screens.at("colour-undone"), {2, 1}, "colour-undone"));
    type({"ctrl+z"});
    EXPECT_TRUE(showsScreen(window, screens.at("all-undone"), {1, 1}, "all-undone"));
    type({"ctrl+z"});
    EXPECT_TRUE(showsScreen(window, screens.at("nothing-left"), {1, 1}, "nothing-left"));
    type({"ctrl+y"});
    EXPECT_TRUE(showsScreen(window, screens.at("redone"), {1, 1}, "redone"));
    type({"Escape", "Return"});
    EXPECT_EQ(program->waitForExit(20s), 0);
}

// The keys of the last second are kept when the X connection is lost, as
// when the window is closed: the window's client killed (xdotool
// windowkill, a dropped ssh -X) or the X server gone.
TEST_F(WindowKeeping, ALostXConnectionKeepsTheLastKeys) {
    Board firstKey;
    firstKey.at(1, 1) = {33, 15};
    for (const bool serverKilled : {false, true}) {
        SCOPED_TRACE(serverKilled ? "the X server killed" : "the window's client killed");
        fs::remove_all(kept);
        const Window window = startProgram();
        ASSERT_NE(window, 0u) << "no window came up";
        type({"Return", "r"});
        untilKept(firstKey);
        ASSERT_TRUE(keeps(firstKey)) << "the first key's board was not kept in " << kept;
        // Within the second before the next keep: shown, not yet kept.
        type({"r", "r", "plus", "plus", "Right", "r", "space"});
        ASSERT_TRUE(showsBoard(window, paintedBoard(), "before-the-loss"));
        if (serverKilled) {
            x.reset();
        } else {
            EXPECT_EQ(
                runToEnd({"xdotool", "windowkill", std::to_string(window)}, 30s, {{"DISPLAY", x->name()}}),
                0);
        }
        EXPECT_EQ(program->waitForExit(20s), 1);
        EXPECT_EQ(programOutput(), "glowmarquint: error: lost the connection to the X server\n");
        EXPECT_TRUE(keeps(paintedBoard())) << "the last keys' board was not kept";
    }
}

TEST_F(WindowKeeping, AFileOpensAfterTheTitleScreen) {
    makeKeptFolder();
    const fs::path art = folder / "art.png";
    const std::vector<std::uint8_t> bytes = keptBoardBytes(stripesBoard());
    std::ofstream(art, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const Window window = startProgram({art.string()});
    ASSERT_NE(window, 0u) << "no window came up";
    EXPECT_TRUE(titleSays(window, "Opened "));
    type({"Return", "space"});
    EXPECT_TRUE(showsBoard(window, stripesBoard(), "opened"));
    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 128 + SIGTERM);
    EXPECT_TRUE(keeps(stripesBoard())) << "the opened board is the run's";
}

// A damaged kept board is named on the title screen and left as it is.
TEST_F(WindowKeeping, ADamagedKeptBoardIsNamedAndLeftAlone) {
    makeKeptFolder();
    const fs::path damaged = kept / "board-20261221-143200-1.png";
    std::ofstream(damaged) << "not a picture";
    const Window window = startProgram();
    ASSERT_NE(window, 0u) << "no window came up";
    EXPECT_TRUE(titleSays(window, "left as it is"));
    type({"Return", "r", "ctrl+o"});
    EXPECT_TRUE(titleSays(window, "damaged"));
    type({"Escape", "Return"});
    EXPECT_EQ(program->waitForExit(20s), 0);
    EXPECT_EQ(fileText(damaged), "not a picture");
}

TEST_F(WindowKeeping, AWrongCommandLineOpensNoWindow) {
    const struct {
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {{"--bogus"},
         "glowmarquint: unknown option '--bogus'; usage: glowmarquint [--window | --terminal] [--words] "
         "[FILE]\n"},
        {{"a.png", "b.png"}, "glowmarquint: more than one file ('a.png', 'b.png'); usage: "},
        {{(folder / "missing.png").string()},
         "glowmarquint: cannot open " + (folder / "missing.png").string()},
        {{folder.string()}, "glowmarquint: cannot open " + folder.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> argv = {kProgram};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ChildProcess run(argv, environment(), programOutputFile().string());
        EXPECT_EQ(run.waitForExit(20s), 2);
        const std::string said = programOutput();
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(findWindow(x->display(), kTitle), 0u);
    }
}

}  // namespace
}  // namespace glow
