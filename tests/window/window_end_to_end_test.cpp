// build/glowmarquint in an X server of the test's own: the window's pictures,
// shrunk to 320 x 200, against the replay tool's screens for the same keys
// and gestures (the pointer, the pickers, undo and redo, also after kill -9);
// PrtSc; the board in words; the ways a run ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/gestures/pickers.h"
#include "platform/gestures/pointer_stroke.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/hosts/posix/picture_saving.h"
#include "platform/hosts/window/notice_overlay.h"
#include "platform/hosts/window/picker_overlay.h"
#include "platform/screen/frame_scaling.h"
#include "platform/screen/reference_data.h"
#include "tests/scenario.h"
#include "tests/window/editor_in_x.h"
#include "tests/window/screen_in_frame.h"
#include "tests/window/x_server.h"

namespace glow {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The pictures saved so far, oldest first: by the second in their name, then
// by the count after it.
std::vector<fs::path> savedPictures(const fs::path& folder) {
    std::vector<std::pair<std::pair<std::string, int>, fs::path>> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("glowmarquint-", 0) != 0 || entry.path().extension() != ".png") continue;
        const std::string stamp = name.substr(13, 15);  // YYYYMMDD-HHMMSS
        const std::string rest = name.substr(28, name.size() - 28 - 4);
        found.push_back({{stamp, rest.empty() ? 1 : std::stoi(rest.substr(1))}, entry.path()});
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> paths;
    paths.reserve(found.size());
    for (const auto& [key, path] : found)
        paths.push_back(path);
    return paths;
}

class WindowEndToEnd : public EditorInX {
protected:
    WindowEndToEnd() : EditorInX("glow-window", {kReplay}) {}

    void SetUp() override {
        EditorInX::SetUp();
        if (IsSkipped()) return;
        home = folder / "home";
        pictures = home / "Shots";
        fs::create_directories(home / ".config");
        fs::create_directories(pictures);
        std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Shots\"\n";
    }

    // Starts the program and waits for its window.
    Window startProgram() {
        std::map<std::string, std::string> environment = xEnvironment();
        environment["HOME"] = home.string();
        environment["XDG_CONFIG_HOME"] = "";
        return startWindow({}, environment);
    }

    // weston on the test's X server and the environment that runs the
    // program under it; nullptr, with the reason, without weston.
    std::unique_ptr<WestonServer> startWeston(std::map<std::string, std::string>& environment,
                                              std::string& whyNot) {
        auto weston = WestonServer::start(*x, (folder / "runtime").string(), whyNot);
        if (!weston) return nullptr;
        environment = weston->environment();
        environment["SDL_VIDEODRIVER"] = "wayland";
        environment["HOME"] = home.string();
        return weston;
    }

    // Presses Alt+Enter and waits for the window to cover the screen.
    ::testing::AssertionResult goesFullScreen(Window window) {
        const int screenWidth = DisplayWidth(x->display(), DefaultScreen(x->display()));
        const int screenHeight = DisplayHeight(x->display(), DefaultScreen(x->display()));
        const auto fullScreen = [&] {
            XWindowAttributes attributes{};
            XGetWindowAttributes(x->display(), window, &attributes);
            return attributes.width == screenWidth && attributes.height == screenHeight;
        };
        type({"alt+Return"});
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!fullScreen() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        if (fullScreen()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "Alt+Enter did not go to full screen";
    }

    // Destroys the window as `xdotool windowclose` does and expects the run
    // to end with status 1 and one line that says so.
    void expectDestroyingEndsTheRun(Window window) {
        ASSERT_EQ(runToEnd({"xdotool", "windowclose", std::to_string(window)}, 30s, {{"DISPLAY", x->name()}}),
                  0);
        EXPECT_EQ(program->waitForExit(20s), 1);
        const std::string said = programOutput();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.rfind("glowmarquint: error: the window was destroyed from outside", 0), 0u) << said;
    }

    // Waits until the window shows `picture` of the pickers where they go for `cell`.
    ::testing::AssertionResult showsPickers(Window window, const Pickers& pickers, BoardPosition cell) {
        const PickerPicture picture = pickers.picture();
        const PixelRect area = pickerArea(sizeOf(window), cell, picture.height);
        std::string problem = "no picture of the window";
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!problem.empty() && std::chrono::steady_clock::now() < deadline) {
            if (const auto frame = takeFrame(x->display(), window))
                problem = pickersProblem(*frame, picture, area);
            if (!problem.empty()) std::this_thread::sleep_for(50ms);
        }
        if (problem.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << problem;
    }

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
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (savedPictures(pictures).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(savedPictures(pictures).empty()) << "PrtSc wrote no picture into " << pictures;
    const fs::path saved = savedPictures(pictures).back();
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

// Painting as a new user would: the second button copies, a click moves,
// a drag faster than the host reads pastes into every cell on its way;
// the pickers with the keys and with the pointer (each shown over the
// frame, the current cell's values marked); undo and redo with every key
// for them; presses on the bars and below the board do nothing, on the
// title screen too, and on the finished board a click only goes back to
// editing. Every screen is the replay tool's for the same gestures.
TEST_F(WindowEndToEnd, PaintingWithThePointerAndThePickersShowsTheReplaysScreens) {
    const BoardPosition dragEnd{16, 9};
    const auto screens = replayScreens(
        folder,
        "0.30 click 5 5\n0.50 key Enter\n0.60 key r\n0.70 key r\n0.80 key r\n0.90 key +\n1.00 key +\n"
        "1.10 key a\n1.20 key Right\n1.30 key r\n1.40 key Space\n1.45 click 20 20\n"
        "2.00 secondclick 2 1\n2.10 click 10 5\n2.20 " +
            dragThrough({{10, 5}, {16, 5}, dragEnd}) +
            "\n"
            "3.00 pick glyph 51\n3.10 pick colour 4\n"
            "4.00 undo\n4.10 undo\n4.20 redo\n4.30 redo\n"
            "5.00 key r\n",
        {{"0.40", "title"},
         {"1.50", "typed"},
         {"2.50", "painted"},
         {"3.50", "picked"},
         {"4.05", "undone-once"},
         {"4.15", "undone"},
         {"4.25", "redone-once"},
         {"4.50", "redone"},
         {"5.50", "end"}});
    const Window window = startProgram();
    ASSERT_NE(window, 0u) << "no window came up";
    // On the title screen the pointer does nothing; on the finished board
    // it only goes back to editing.
    pointer(moveTo(window, {5, 5}));
    pointer({"click", "1"});
    ASSERT_TRUE(showsScreen(window, screens.at("title"), {34, 20}, "title"));
    type({"Return", "r", "r", "r", "plus", "plus", "a", "Right", "r", "space"});
    pointer(moveTo(window, {20, 20}));
    pointer({"click", "1"});
    ASSERT_TRUE(showsScreen(window, screens.at("typed"), {2, 1}, "typed"));

    pointer(moveTo(window, {2, 1}));
    pointer({"click", "3"});
    pointer(moveTo(window, {10, 5}));
    pointer({"click", "1", "mousedown", "1"});
    pointer(moveTo(window, {16, 5}));
    pointer(moveTo(window, dragEnd));
    pointer({"mouseup", "1"});
    ASSERT_TRUE(showsScreen(window, screens.at("painted"), {dragEnd.column, dragEnd.row}, "painted"));

    Pickers pickers;
    const BoardCell pasted{33, 15};
    pickers.cycle(pasted);
    type({"ctrl+p", "Right", "Right", "Down"});
    pickers.press(extendedKey(scan::kRight));
    pickers.press(extendedKey(scan::kRight));
    pickers.press(extendedKey(scan::kDown));
    EXPECT_TRUE(showsPickers(window, pickers, dragEnd)) << "the glyph picker, 51 chosen, 33 marked";
    type({"Return"});
    pickers.cycle(BoardCell{51, 15});
    pickers.cycle(BoardCell{51, 15});
    type({"ctrl+p", "ctrl+p"});
    ASSERT_TRUE(showsPickers(window, pickers, dragEnd)) << "the colour picker, 15 marked";
    // Colour 4, the fourth item of the first row.
    const PickerPicture colours = pickers.picture();
    const PixelRect area = pickerArea(sizeOf(window), dragEnd, colours.height);
    pointer(moveToPixel(window, area.x + 35 * area.width / colours.width,
                        area.y + 5 * area.height / colours.height));
    pointer({"click", "1"});
    ASSERT_TRUE(showsScreen(window, screens.at("picked"), {dragEnd.column, dragEnd.row}, "picked"));

    type({"ctrl+z"});
    EXPECT_TRUE(showsScreen(window, screens.at("undone-once"), {dragEnd.column, dragEnd.row}, "undone-once"));
    type({"ctrl+z"});
    EXPECT_TRUE(showsScreen(window, screens.at("undone"), {dragEnd.column, dragEnd.row}, "undone"));
    type({"ctrl+y"});
    EXPECT_TRUE(showsScreen(window, screens.at("redone-once"), {dragEnd.column, dragEnd.row}, "redone-once"));
    type({"ctrl+shift+z"});
    EXPECT_TRUE(showsScreen(window, screens.at("redone"), {dragEnd.column, dragEnd.row}, "redone"));

    // Below the board (rows 24 and 25), then in a bar beside the frame.
    const PixelSize size = sizeOf(window);
    pointer(moveToPixel(window, size.width / 2, size.height - 2));
    pointer({"click", "1", "click", "3"});
    pointer(moveToPixel(window, size.width / 2, size.height * 187 / 200));
    pointer({"click", "1"});
    // Bars of 80 pixels beside the frame; the window stays on the screen.
    resizeWindow(x->display(), window, 1440, 960);
    EXPECT_TRUE(showsScreen(window, screens.at("redone"), {dragEnd.column, dragEnd.row}, "resized"));
    pointer(moveToPixel(window, 40, 480));
    pointer({"click", "1", "click", "3", "mousedown", "1"});
    pointer(moveToPixel(window, 1430, 500));
    pointer({"mouseup", "1"});
    type({"r"});
    EXPECT_TRUE(showsScreen(window, screens.at("end"), {dragEnd.column, dragEnd.row}, "end"));
}

// With --words each key and gesture is followed by the current cell in
// words, on the notice line and on standard output (a file here); Ctrl+D
// turns it off and on.
TEST_F(WindowEndToEnd, TheBoardInWordsFollowsEachKeyAndGesture) {
    std::map<std::string, std::string> environment = xEnvironment();
    environment["HOME"] = home.string();
    const Window window = startWindow({"--words"}, environment);
    ASSERT_NE(window, 0u) << "no window came up";
    const auto linesSaid = [&] {
        std::vector<std::string> lines;
        std::istringstream said(programOutput());
        for (std::string line; std::getline(said, line);)
            lines.push_back(line);
        return lines;
    };
    const auto untilSaid = [&](std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (linesSaid().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return linesSaid();
    };
    type({"Return"});
    untilSaid(1);
    type({"r"});
    untilSaid(2);
    pointer(moveTo(window, {12, 5}));
    pointer({"click", "1"});
    untilSaid(3);
    type({"ctrl+d", "r", "ctrl+d", "plus"});
    const std::vector<std::string> said = untilSaid(6);
    EXPECT_EQ(said,
              (std::vector<std::string>{
                  "column 1, row 1: space, 32; colour 15, white",
                  "column 1, row 1: exclamation mark, 33; colour 15, white",
                  "column 12, row 5: space, 32; colour 15, white", "Board in words off", "Board in words on",
                  "column 12, row 5: exclamation mark, 33; colour 20, very dark grey"}));
    const std::string& last = said.back();
    std::string problem = "no picture of the window";
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!problem.empty() && std::chrono::steady_clock::now() < deadline) {
        if (const auto frame = takeFrame(x->display(), window))
            problem = noticeProblem(*frame, {.before = last});
    }
    EXPECT_EQ(problem, "") << "the notice line should say the last line";
    EXPECT_EQ(windowTitle(x->display(), window), kTitle) << "the title stays the program's";
}

TEST_F(WindowEndToEnd, TheFarewellKeyEndsTheRunAndClosesTheWindow) {
    const auto screens = replayScreens(folder, "0.50 key Enter\n1.00 key Esc\n", {{"2.00", "farewell"}});
    const Window window = startProgram();
    ASSERT_NE(window, 0u) << "no window came up";
    type({"Return", "Escape"});
    ASSERT_TRUE(showsScreen(window, screens.at("farewell"), {33, 19}, "farewell"));
    // The pointer is no key: the farewell screen stays.
    pointer(moveTo(window, {10, 10}));
    pointer({"click", "1", "click", "3"});
    EXPECT_FALSE(program->waitForExit(300ms)) << "a click ended the run";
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

// Typed as fast as xdotool can: each save shows every key typed before it,
// and none after. With Ctrl+S, SDL 2.26 loses key releases at this speed and
// reports some of the r presses with Ctrl still held.
TEST_F(WindowEndToEnd, ASaveRightAfterFastKeysHoldsThem) {
    constexpr int kSaves = 20;
    std::string script = "0.50 key Enter\n";
    std::vector<std::pair<std::string, std::string>> snapshots = {{"0.90", "editor"}};
    for (int i = 1; i <= kSaves; ++i) {
        script += std::to_string(i) + ".00 key r\n";
        snapshots.emplace_back(std::to_string(i) + ".50", "after-" + std::to_string(i));
    }
    const auto screens = replayScreens(folder, script, snapshots);
    for (const char* saveKey : {"Print", "ctrl+s"}) {
        fs::remove_all(pictures);
        fs::create_directories(pictures);
        const Window window = startProgram();
        ASSERT_NE(window, 0u) << "no window came up";
        type({"Return"});
        ASSERT_TRUE(showsScreen(window, screens.at("editor"), {1, 1}, "editor"));

        std::vector<std::string> burst = {"xdotool", "key", "--delay", "0"};
        for (int i = 0; i < kSaves; ++i)
            burst.insert(burst.end(), {"r", saveKey});
        ASSERT_EQ(runToEnd(burst, 30s, {{"DISPLAY", x->name()}}), 0) << "xdotool failed";
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (savedPictures(pictures).size() < kSaves && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        const std::vector<fs::path> saved = savedPictures(pictures);
        ASSERT_EQ(saved.size(), static_cast<std::size_t>(kSaves)) << saveKey;
        for (int i = 1; i <= kSaves; ++i) {
            const std::string name = "after-" + std::to_string(i);
            ScreenPixels picture =
                screenOfPng(saved[static_cast<std::size_t>(i - 1)].string()).value_or(ScreenPixels{});
            EXPECT_TRUE(maskCursorCell(picture, screens.at(name), {1, 1})) << saveKey << ", " << name;
            EXPECT_TRUE(screensEqual(picture, screens.at(name), name))
                << saveKey << ", " << saved[static_cast<std::size_t>(i - 1)];
        }
        program->signal(SIGTERM);
        program->waitForExit(20s);
    }
}

// Ctrl+S held while the X server repeats it saves once: a repeat would
// save again, and the title would say "Already saved".
TEST_F(WindowEndToEnd, AHeldSaveKeySavesOnce) {
    const auto screens = replayScreens(folder, "0.50 key Enter\n1.00 key r\n", {{"1.50", "after-r"}});
    // Repeats from 100 ms on, 50 a second.
    ASSERT_TRUE(setKeyRepeat(x->display(), 100ms, 20ms));
    const Window window = startProgram();
    ASSERT_NE(window, 0u) << "no window came up";
    type({"Return"});
    const std::map<std::string, std::string> display = {{"DISPLAY", x->name()}};
    ASSERT_EQ(runToEnd({"xdotool", "keydown", "ctrl+s"}, 30s, display), 0);
    // The hold itself, long enough for a few dozen repeats, watching the
    // title: a second save would say "Already saved as".
    std::set<std::string> titles;
    const auto released = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < released) {
        titles.insert(windowTitle(x->display(), window));
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(runToEnd({"xdotool", "keyup", "ctrl+s"}, 30s, display), 0);
    // Once r shows, every repeat before it was taken.
    type({"r"});
    ASSERT_TRUE(showsScreen(window, screens.at("after-r"), {1, 1}, "after-r"));
    titles.insert(windowTitle(x->display(), window));
    EXPECT_EQ(savedPictures(pictures).size(), 1u);
    const auto said = [&](const std::string& text) {
        return std::any_of(titles.begin(), titles.end(),
                           [&](const std::string& title) { return title.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(said(" - Saved ")) << "the title never said that the picture was saved";
    EXPECT_FALSE(said("Already saved")) << "the held key saved again";
}

// Alt held, keypad digits, then Tab to another window and Alt let go: SDL
// makes up the Alt release before the window loses the focus, and the code
// (82, "R", which steps the cell's glyph up) must not reach the editor.
TEST_F(WindowEndToEnd, AnAltCodeTypedWhileTabbingAwayIsDropped) {
    if (!onPath("openbox")) GTEST_SKIP() << "no openbox (Debian package openbox)";
    const auto windowManager = startOpenbox(*x, (folder / "openbox").string());
    ASSERT_TRUE(windowManager) << "openbox did not come up";
    const auto screens = replayScreens(folder, "0.50 key Enter\n1.00 key Right\n", {{"1.50", "moved"}});
    // The other window, for Alt+Tab to go to.
    Display* display = x->display();
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 200, 0, 0, 0);
    XStoreName(display, other, "other");
    XMapWindow(display, other);
    XSync(display, False);
    const Window window = startProgram();
    ASSERT_NE(window, 0u) << "no window came up";
    const std::map<std::string, std::string> environment = {{"DISPLAY", x->name()}};
    const std::string id = std::to_string(window);
    ASSERT_EQ(runToEnd({"xdotool", "windowactivate", "--sync", id, "key", "Return"}, 30s, environment), 0);
    ASSERT_EQ(runToEnd({"xdotool", "keydown", "alt", "key", "KP_8", "KP_2", "Tab"}, 30s, environment), 0);
    ASSERT_EQ(runToEnd({"xdotool", "keyup", "alt"}, 30s, environment), 0);
    ASSERT_EQ(runToEnd({"xdotool", "windowactivate", "--sync", id, "key", "Right"}, 30s, environment), 0);
    EXPECT_TRUE(showsScreen(window, screens.at("moved"), {2, 1}, "moved"));
    XDestroyWindow(display, other);
}

// In full screen (openbox) the notice is seen over the picture.
TEST_F(WindowEndToEnd, TheSaveNoticeIsSeenInFullScreen) {
    if (!onPath("openbox")) GTEST_SKIP() << "no openbox (Debian package openbox)";
    const auto windowManager = startOpenbox(*x, (folder / "openbox").string());
    ASSERT_TRUE(windowManager) << "openbox did not come up";

    const Window window = startProgram();
    if (window == 0) {
        const Window unshown = findWindow(x->display(), kTitle);
        XWindowAttributes attributes{};
        if (unshown != 0) XGetWindowAttributes(x->display(), unshown, &attributes);
        FAIL() << "no window came up; found " << unshown << ", map state " << attributes.map_state
               << ", openbox " << (windowManager->waitForExit(0ms) ? "ended" : "runs");
    }
    type({"Return"});
    ASSERT_TRUE(goesFullScreen(window));

    type({"ctrl+s"});
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (savedPictures(pictures).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(savedPictures(pictures).size(), 1u) << "Ctrl+S saved no picture";

    const fs::path saved = savedPictures(pictures).front();
    std::string problem = "no picture of the screen";
    deadline = std::chrono::steady_clock::now() + 20s;
    while (!problem.empty() && std::chrono::steady_clock::now() < deadline) {
        const auto shown = takeFrame(x->display(), DefaultRootWindow(x->display()));
        if (shown) problem = savedNoticeProblem(*shown, saved);
    }
    EXPECT_EQ(problem, "") << "the notice should say that " << saved << " was saved";
}

TEST_F(WindowEndToEnd, AWindowDestroyedFromOutsideEndsTheRunWithOneLine) {
    const Window window = startProgram();
    ASSERT_NE(window, 0u) << "no window came up";
    expectDestroyingEndsTheRun(window);
}

// Under a window manager too, in a window and in full screen (where SDL's
// own teardown would wait for ever on the window that is gone).
TEST_F(WindowEndToEnd, AWindowDestroyedUnderAWindowManagerEndsTheRunWithOneLine) {
    if (!onPath("openbox")) GTEST_SKIP() << "no openbox (Debian package openbox)";
    const auto windowManager = startOpenbox(*x, (folder / "openbox").string());
    ASSERT_TRUE(windowManager) << "openbox did not come up";
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "in full screen" : "in a window");
        const Window window = startProgram();
        ASSERT_NE(window, 0u) << "no window came up";
        type({"Return"});
        if (fullScreen) {
            ASSERT_TRUE(goesFullScreen(window));
        }
        expectDestroyingEndsTheRun(window);
    }
}

// Started with SIGHUP ignored (nohup), the editor keeps ignoring it.
TEST_F(WindowEndToEnd, AnIgnoredHangupStaysIgnored) {
    std::map<std::string, std::string> environment = xEnvironment();
    environment["HOME"] = home.string();
    startProcess({"sh", "-c", "trap '' HUP; exec \"$0\"", kProgram}, environment);
    ASSERT_NE(waitForWindow(x->display(), kTitle, 20s), 0u) << "no window came up";
    // Both pending at once, SIGHUP (1) would be taken first.
    program->signal(SIGHUP);
    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 128 + SIGTERM);
}

// On Wayland (weston on the test's X server, drawing in software) the
// window comes up and takes keys: Escape and Enter, typed until the run
// ends, take it from the title through the editor and the farewell.
TEST_F(WindowEndToEnd, OnWaylandTheWindowTakesKeysAndTheRunEnds) {
    std::map<std::string, std::string> environment;
    std::string whyNot;
    const auto weston = startWeston(environment, whyNot);
    if (!weston) GTEST_SKIP() << whyNot;
    startProcess({kProgram}, environment);
    std::optional<int> status;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!status && std::chrono::steady_clock::now() < deadline) {
        focusWindow(x->display(), weston->window());
        runToEnd({"xdotool", "key", "--delay", "100", "Escape", "Return"}, 30s, {{"DISPLAY", x->name()}});
        status = program->waitForExit(500ms);
    }
    EXPECT_EQ(status, 0) << "the keys did not end the run; it said: " << programOutput();
}

// A compositor that goes away ends the run with one line, as a lost X
// server does; SDL reports it as a plain quit.
TEST_F(WindowEndToEnd, OnWaylandALostCompositorEndsTheRunWithOneLine) {
    std::map<std::string, std::string> environment;
    std::string whyNot;
    auto weston = startWeston(environment, whyNot);
    if (!weston) GTEST_SKIP() << whyNot;
    // Until weston's output is black in more (the window's frame) or less
    // (the desktop's background drawn) than a quarter.
    const auto untilBlack = [&](bool mostly) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto output = takeFrame(x->display(), weston->window())) {
                const auto black = std::count(output->pixels.begin(), output->pixels.end(), 0u);
                if ((black * 4 > static_cast<long>(output->pixels.size())) == mostly) return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    ASSERT_TRUE(untilBlack(false)) << "weston's desktop never showed";
    startProcess({kProgram}, environment);
    ASSERT_TRUE(untilBlack(true)) << "the window never showed; the program said: " << programOutput();
    weston.reset();
    EXPECT_EQ(program->waitForExit(20s), 1);
    EXPECT_EQ(programOutput(), "glowmarquint: error: lost the connection to the Wayland compositor\n");
}

// What a Wayland client asked of the compositor, read from libwayland's
// log (WAYLAND_DEBUG=client): the last minimum window size, and for each
// surface the damage each commit carried.
struct WaylandRequests {
    struct Commit {
        std::string surface;      // "wl_surface@N"
        double milliseconds = 0;  // libwayland's time stamp
        long damagedPixels = 0;
        std::string damage;  // the requests, for the failure message
    };
    std::string lastMinimumSize;
    std::vector<Commit> commits;

    explicit WaylandRequests(const fs::path& log) {
        std::ifstream in(log);
        std::map<std::string, Commit> pending;
        for (std::string line; std::getline(in, line);) {
            const std::size_t request = line.find(" -> ");
            if (request == std::string::npos) continue;
            const std::string call = line.substr(request + 4);
            const std::string object = call.substr(0, call.find('.'));
            if (call.find(".set_min_size(") != std::string::npos)
                lastMinimumSize = call.substr(call.find('(') + 1);
            if (call.find(".damage(") != std::string::npos ||
                call.find(".damage_buffer(") != std::string::npos) {
                long x = 0;
                long y = 0;
                long width = 0;
                long height = 0;
                std::sscanf(call.substr(call.find('(') + 1).c_str(), "%ld, %ld, %ld, %ld", &x, &y, &width,
                            &height);
                Commit& commit = pending[object];
                // SDL and Mesa say "everything" with INT32_MAX.
                commit.damagedPixels += std::min(width, 100000L) * std::min(height, 100000L);
                commit.damage += call + " ";
            }
            if (call.find(".commit()") != std::string::npos && object.rfind("wl_surface@", 0) == 0) {
                Commit commit = pending[object];
                commit.surface = object;
                commit.milliseconds = std::atof(line.c_str() + line.find('[') + 1);
                commits.push_back(commit);
                pending.erase(object);
            }
        }
    }

    // The commits of the surface committed most in the last `span`: the
    // frame's, once the screen only blinks.
    std::vector<Commit> frameCommits(double spanMilliseconds) const {
        std::map<std::string, int> recent;
        for (const Commit& commit : commits) {
            if (commit.milliseconds >= commits.back().milliseconds - spanMilliseconds)
                ++recent[commit.surface];
        }
        const auto most = std::max_element(recent.begin(), recent.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        std::vector<Commit> frame;
        for (const Commit& commit : commits) {
            if (commit.surface == most->first) frame.push_back(commit);
        }
        return frame;
    }
};

// Under weston, from the window's requests: the frame (libdecor's) made
// when the window shows must still ask for the smallest window that shows
// the screen, or weston lets the user shrink it to a sliver without its
// title, also after full screen; and a blink of the cursor damages its
// cell, not the whole window (SDL's own path repaints and sends all of it
// twice a second).
TEST_F(WindowEndToEnd, OnWaylandTheWindowKeepsItsMinimumSizeAndABlinkDamagesItsCell) {
    std::map<std::string, std::string> environment;
    std::string whyNot;
    const auto weston = startWeston(environment, whyNot);
    if (!weston) GTEST_SKIP() << whyNot;
    environment["WAYLAND_DEBUG"] = "client";
    const fs::path output = programOutputFile();
    startProcess({kProgram}, environment);
    // The title screen comes, then its cursor blinks a few times.
    constexpr std::size_t kBlinks = 4;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (WaylandRequests(output).commits.empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(500ms * (kBlinks + 3));
    ASSERT_FALSE(program->waitForExit(0ms)) << "the program ended";
    const WaylandRequests requests(output);
    ASSERT_FALSE(requests.commits.empty()) << "the window showed nothing";
    const std::vector<WaylandRequests::Commit> frame = requests.frameCommits(500.0 * kBlinks);
    int width = 0;
    int height = 0;
    ASSERT_EQ(std::sscanf(requests.lastMinimumSize.c_str(), "%d, %d", &width, &height), 2)
        << "no minimum size asked for";
    EXPECT_GE(width, 320);
    EXPECT_GE(height, 240);

    ASSERT_GE(frame.size(), kBlinks) << "the cursor did not blink";
    // A cell of the 960 x 720 start-up window is 24 x 30 pixels (with a
    // pixel of rounding around it).
    for (std::size_t i = frame.size() - kBlinks; i < frame.size(); ++i) {
        EXPECT_GT(frame[i].damagedPixels, 0) << "a blink damaged nothing";
        EXPECT_LE(frame[i].damagedPixels, 26 * 32) << frame[i].surface << ": " << frame[i].damage;
    }

    // Into full screen and back (Alt+Enter through weston's window): the
    // minimum is what it was, title bar included.
    focusWindow(x->display(), weston->window());
    ASSERT_EQ(runToEnd({"xdotool", "key", "--delay", "1500", "alt+Return", "alt+Return"}, 30s,
                       {{"DISPLAY", x->name()}}),
              0);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(WaylandRequests(output).lastMinimumSize, requests.lastMinimumSize);
}

TEST(WindowHostWithoutDisplay, SaysSoInOneLineAndExits1) {
    if (access(kProgram.c_str(), X_OK) != 0) GTEST_SKIP() << kProgram << " is not built";
    const fs::path output =
        fs::temp_directory_path() / ("glow-no-display-" + std::to_string(getpid()) + ".txt");
    const auto status =
        runToEnd({kProgram}, 30s, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
                 output.string());
    const std::string said = fileText(output);
    fs::remove(output);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(said.rfind("glowmarquint: error: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("display"), std::string::npos) << said;
}

}  // namespace
}  // namespace glow
