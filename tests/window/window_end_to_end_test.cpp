// build/glowmarquint in an X server of the test's own: the window's pictures,
// shrunk to 320 x 200, against the replay tool's screens for the same keys;
// PrtSc; the ways a run ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/hosts/desktop/indexed_png.h"
#include "platform/reference_data.h"
#include "tests/scenario.h"
#include "tests/window/screen_in_picture.h"
#include "tests/window/x_server.h"

namespace glow {
namespace {

namespace fs = std::filesystem;
using namespace test;

const std::string kTitle = "Velmaronque Glowmarquint 2.0";
const std::string kProgram = std::string(GLOW_BINARY_DIR) + "/glowmarquint";
const std::string kReplay = std::string(GLOW_BINARY_DIR) + "/glowmarquint-replay";

// The replay tool's screens for the keys of `script` ("TIME key TOKEN"
// lines), snapshot at the given times under the given names.
std::map<std::string, ScreenPixels> replayScreens(
    const fs::path& folder, const std::string& script,
    const std::vector<std::pair<std::string, std::string>>& snapshots) {
    std::vector<std::pair<double, std::string>> lines;
    std::istringstream keys(script);
    for (std::string line; std::getline(keys, line);)
        lines.emplace_back(std::stod(line), line);
    for (const auto& [time, name] : snapshots)
        lines.emplace_back(std::stod(time), time + " snapshot " + (folder / (name + ".png")).string());
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& line : lines)
        text += line.second + "\n";
    const fs::path scriptFile = folder / "keys.script";
    std::ofstream(scriptFile) << text;
    const auto status = runToEnd({kReplay, scriptFile.string()}, 30s);
    EXPECT_EQ(status, 0) << "the replay tool failed on\n" << text;
    std::map<std::string, ScreenPixels> screens;
    for (const auto& [time, name] : snapshots) {
        const IndexedImage image = readIndexedPng((folder / (name + ".png")).string());
        std::copy(image.pixels.begin(), image.pixels.end(), screens[name].begin());
    }
    return screens;
}

class WindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& built : {kProgram, kReplay}) {
            if (access(built.c_str(), X_OK) != 0) GTEST_SKIP() << built << " is not built";
        }
        if (!onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
        std::string whyNot;
        x = XvfbServer::start(whyNot);
        if (!x) GTEST_SKIP() << "no X server: " << whyNot;

        folder =
            fs::temp_directory_path() / ("glow-window-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        home = folder / "home";
        pictures = home / "Shots";
        fs::create_directories(home / ".config");
        fs::create_directories(pictures);
        std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Shots\"\n";
    }
    void TearDown() override {
        program.reset();
        x.reset();
        if (!folder.empty() && !HasFailure()) fs::remove_all(folder);
    }

    // Starts the program and waits for its window.
    Window startProgram() {
        program = std::make_unique<ChildProcess>(std::vector<std::string>{kProgram},
                                                 std::map<std::string, std::string>{{"DISPLAY", x->name()},
                                                                                    {"HOME", home.string()},
                                                                                    {"XDG_CONFIG_HOME", ""},
                                                                                    {"WAYLAND_DISPLAY", ""},
                                                                                    {"SDL_VIDEODRIVER", ""}},
                                                 (folder / "program-output.txt").string());
        const Window window = waitForWindow(x->display(), kTitle, 20s);
        if (window != 0) {
            focusWindow(x->display(), window);
        }
        return window;
    }

    void type(const std::vector<std::string>& keys) {
        std::vector<std::string> command = {"xdotool", "key", "--delay", "40"};
        command.insert(command.end(), keys.begin(), keys.end());
        EXPECT_EQ(runToEnd(command, 30s, {{"DISPLAY", x->name()}}), 0) << "xdotool failed";
    }

    // Waits until the window shows `expected` (the cursor's cell masked).
    ::testing::AssertionResult showsScreen(Window window, const ScreenPixels& expected, Cell cursor,
                                           const std::string& name) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string problem = "no picture of the window";
        ScreenPixels shown{};
        for (;;) {
            if (const auto picture = takePicture(x->display(), window)) {
                std::string barsProblem;
                shown = screenShown(*picture, expected, barsProblem);
                const bool cursorCellRight = maskCursorCell(shown, expected, cursor);
                problem = !barsProblem.empty() ? barsProblem
                          : !cursorCellRight   ? "the cursor's cell shows neither its glyph nor the block"
                          : shown != expected  ? "the screen differs"
                                               : "";
                if (problem.empty()) return ::testing::AssertionSuccess();
            }
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(50ms);
        }
        const ::testing::AssertionResult same = screensEqual(shown, expected, name);
        if (same) return ::testing::AssertionFailure() << name << ": " << problem;
        return same;
    }

    std::unique_ptr<XvfbServer> x;
    std::unique_ptr<ChildProcess> program;
    fs::path folder;
    fs::path home;
    fs::path pictures;
};

TEST_F(WindowEndToEnd, KeysShowTheReplaysScreensAndPrtScSavesThem) {
    // Text keys (also shifted), grey and keypad cursor keys, copy and paste.
    const auto screens = replayScreens(folder,
                                       "0.50 key Enter\n"
                                       "0.60 key r\n0.70 key r\n0.80 key r\n0.90 key Right\n"
                                       "1.00 key +\n1.10 key +\n1.20 key Down\n1.30 key R\n1.40 key Up\n"
                                       "1.50 key a\n1.60 key Right\n1.70 key b\n",
                                       {{"0.40", "title"}, {"3.00", "edited"}});
    const Window window = startProgram();
    ASSERT_NE(window, 0u) << "no window came up";
    ASSERT_TRUE(showsScreen(window, screens.at("title"), {34, 20}, "title"));

    type({"Return", "r", "r", "r", "Right", "plus", "plus", "Down", "shift+r", "KP_Up", "a", "Right", "b"});
    ASSERT_TRUE(showsScreen(window, screens.at("edited"), {3, 1}, "edited"));

    type({"Print"});
    fs::path saved;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (saved.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : fs::directory_iterator(pictures)) {
            if (entry.path().filename().string().rfind("glowmarquint-", 0) == 0 &&
                entry.path().extension() == ".png")
                saved = entry.path();
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(saved.empty()) << "PrtSc wrote no picture into " << pictures;
    const IndexedImage image = readIndexedPng(saved.string());
    ASSERT_EQ(image.width * image.height, kScreenWidth * kScreenHeight);
    ScreenPixels savedScreen{};
    std::copy(image.pixels.begin(), image.pixels.end(), savedScreen.begin());
    EXPECT_TRUE(maskCursorCell(savedScreen, screens.at("edited"), {3, 1}));
    EXPECT_TRUE(screensEqual(savedScreen, screens.at("edited"), "saved-picture"));
    for (int colour = 0; colour < 256; ++colour) {
        const auto& entry = image.palette[static_cast<std::size_t>(colour)];
        EXPECT_EQ(std::uint32_t{entry[0]} << 16 | std::uint32_t{entry[1]} << 8 | entry[2],
                  rgbOf(static_cast<ColourNumber>(colour)))
            << "palette entry " << colour;
    }
    EXPECT_NE(windowTitle(x->display(), window).find(saved.filename().string()), std::string::npos)
        << "the title does not confirm the picture: " << windowTitle(x->display(), window);

    // A taller window: black bars above and below the same picture.
    resizeWindow(x->display(), window, 1000, 900);
    EXPECT_TRUE(showsScreen(window, screens.at("edited"), {3, 1}, "resized"));

    askToClose(x->display(), window);
    EXPECT_EQ(program->waitForExit(20s), 0) << "closing the window did not end the run with status 0";
}

TEST_F(WindowEndToEnd, TheFarewellKeyEndsTheRunAndClosesTheWindow) {
    const auto screens = replayScreens(folder, "0.50 key Enter\n1.00 key Esc\n", {{"2.00", "farewell"}});
    const Window window = startProgram();
    ASSERT_NE(window, 0u) << "no window came up";
    type({"Return", "Escape"});
    ASSERT_TRUE(showsScreen(window, screens.at("farewell"), {33, 19}, "farewell"));
    type({"x"});
    EXPECT_EQ(program->waitForExit(20s), 0);
    EXPECT_EQ(findWindow(x->display(), kTitle), 0u) << "the window is still there";
}

TEST_F(WindowEndToEnd, StopSignalsEndTheRunWithTheirStatus) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_NE(startProgram(), 0u) << "no window came up";
        program->signal(signal);
        EXPECT_EQ(program->waitForExit(20s), 128 + signal) << strsignal(signal);
        EXPECT_EQ(findWindow(x->display(), kTitle), 0u)
            << "the window is still there after " << strsignal(signal);
    }
}

// On Wayland (weston on the test's X server, drawing in software) the
// window comes up and takes keys: Escape and Enter, typed until the run
// ends, take it from the title through the editor and the farewell.
TEST_F(WindowEndToEnd, OnWaylandTheWindowTakesKeysAndTheRunEnds) {
    std::string whyNot;
    const auto weston = WestonServer::start(*x, (folder / "runtime").string(), whyNot);
    if (!weston) GTEST_SKIP() << whyNot;
    std::map<std::string, std::string> environment = weston->environment();
    environment["SDL_VIDEODRIVER"] = "wayland";
    environment["HOME"] = home.string();
    const fs::path output = folder / "program-output.txt";
    program =
        std::make_unique<ChildProcess>(std::vector<std::string>{kProgram}, environment, output.string());
    std::optional<int> status;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!status && std::chrono::steady_clock::now() < deadline) {
        focusWindow(x->display(), weston->window());
        runToEnd({"xdotool", "key", "--delay", "100", "Escape", "Return"}, 30s, {{"DISPLAY", x->name()}});
        status = program->waitForExit(500ms);
    }
    std::ifstream said(output);
    std::stringstream text;
    text << said.rdbuf();
    EXPECT_EQ(status, 0) << "the keys did not end the run; it said: " << text.str();
}

TEST(WindowHostWithoutDisplay, SaysSoInOneLineAndExits1) {
    if (access(kProgram.c_str(), X_OK) != 0) GTEST_SKIP() << kProgram << " is not built";
    const fs::path output =
        fs::temp_directory_path() / ("glow-no-display-" + std::to_string(getpid()) + ".txt");
    const auto status =
        runToEnd({kProgram}, 30s, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
                 output.string());
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(output);
    EXPECT_EQ(status, 1);
    const std::string said = text.str();
    EXPECT_EQ(said.rfind("glowmarquint: error: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("display"), std::string::npos) << said;
}

}  // namespace
}  // namespace glow
