// build/glowmarquint in an X server of the test's own: the window's pictures,
// shrunk to 320 x 200, against the replay tool's screens for the same keys;
// PrtSc; the ways a run ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/hosts/posix/indexed_png.h"
#include "platform/hosts/posix/picture_saving.h"
#include "platform/hosts/window/notice_overlay.h"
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
        screens[name] = screenOfPng((folder / (name + ".png")).string()).value_or(ScreenPixels{});
    }
    return screens;
}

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

    // Waits until the window shows `expected` (the cursor's cell masked).
    ::testing::AssertionResult showsScreen(Window window, const ScreenPixels& expected, Cell cursor,
                                           const std::string& name) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string problem = "no picture of the window";
        ScreenPixels shown{};
        for (;;) {
            if (const auto picture = takeFrame(x->display(), window)) {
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
