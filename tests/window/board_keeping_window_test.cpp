// build/glowmarquint in an X server of the test's own: the board survives
// kill -9 and comes back with Ctrl+O, a file opens after the title screen,
// and a command line that is wrong opens no window.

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
    board.at(1, 1) = {35, 21};
    board.at(2, 1) = {33, 15};
    return board;
}

class WindowKeeping : public EditorInX {
protected:
    WindowKeeping() : EditorInX("glow-keeping") {}

    void SetUp() override {
        EditorInX::SetUp();
        if (IsSkipped()) return;
        fs::create_directories(folder / "home");
        kept = folder / "state" / "glowmarquint";
    }

    std::map<std::string, std::string> environment() const {
        std::map<std::string, std::string> environment = xEnvironment();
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

    ::testing::AssertionResult titleSays(Window window, const std::string& words) {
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
            if (const auto frame = takeFrame(x->display(), window)) {
                std::string barsProblem;
                shown = screenShown(*frame, expected, barsProblem);
                if (shown == expected) return ::testing::AssertionSuccess();
            }
            std::this_thread::sleep_for(50ms);
        }
        return screensEqual(shown, expected, name);
    }

    fs::path kept;
};

TEST_F(WindowKeeping, TheBoardSurvivesKillNineAndCtrlOBringsItBack) {
    Window window = startProgram();
    ASSERT_NE(window, 0u) << "no window came up";
    type({"Return", "r", "r", "r", "plus", "plus", "Right", "r"});
    // Kept within a second of the last key; the machine may be busy.
    const auto typed = std::chrono::steady_clock::now();
    while (!keeps(paintedBoard()) && std::chrono::steady_clock::now() - typed < 10s)
        std::this_thread::sleep_for(10ms);
    const auto keptAfter = std::chrono::steady_clock::now() - typed;
    ASSERT_TRUE(keeps(paintedBoard())) << "the board was not kept in " << kept;
    EXPECT_LT(keptAfter, 2s) << "kept "
                             << std::chrono::duration_cast<std::chrono::milliseconds>(keptAfter).count()
                             << " ms after the last key";
    program->signal(SIGKILL);
    EXPECT_EQ(program->waitForExit(10s), 128 + SIGKILL);
    while (findWindow(x->display(), kTitle) != 0)
        std::this_thread::sleep_for(20ms);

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
        const auto typed = std::chrono::steady_clock::now();
        while (!keeps(firstKey) && std::chrono::steady_clock::now() - typed < 10s)
            std::this_thread::sleep_for(10ms);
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
