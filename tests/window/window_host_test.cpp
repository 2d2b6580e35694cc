// The window host inside the test process, in an X server of the test's
// own: its key queue, its waiting, PrtSc failures and game controllers
// (SDL's virtual ones) coming and going.

#include "platform/hosts/window/window_host.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/hosts/window/picture_scaling.h"
#include "platform/numbers.h"
#include "tests/window/screen_in_picture.h"
#include "tests/window/x_server.h"

namespace glow {
namespace {

namespace fs = std::filesystem;
using namespace test;

class WindowHostInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        x = XvfbServer::start(whyNot);
        if (!x) GTEST_SKIP() << "no X server: " << whyNot;
        setenv("DISPLAY", x->name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        screen.enterGraphicsMode();
    }

    // Opens the host's window and presents the screen once; game controllers
    // are looked for from then on.
    void startHost(WindowHostOptions options = {}) {
        options.onPresent = [this](const PresentReport& report) { presentation = report.presentation; };
        std::string whyNot;
        host = makeWindowHost(options, whyNot);
        ASSERT_TRUE(host) << whyNot;
        host->openDisplay(screen);
        host->pollKey();
    }
    void TearDown() override {
        if (host) host->restoreTextMode();
        host.reset();
        x.reset();
    }

    // Polls until a key comes, for at most `timeout`.
    KeyText nextKey(Milliseconds timeout = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            KeyText key = host->pollKey();
            if (!key.empty()) return key;
        }
        return {};
    }

    std::unique_ptr<XvfbServer> x;
    std::unique_ptr<Host> host;
    Screen screen;
    Presentation presentation = Presentation::automatic;  // the last present's
};

void pushEvent(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

SDL_Event typed(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

TEST_F(WindowHostInProcess, KeysTypedAheadComeInOrderThenNone) {
    startHost();
    pushEvent(typed("ab"));
    pushEvent(typed("c"));
    EXPECT_EQ(host->pollKey(), "a");
    EXPECT_EQ(host->pollKey(), "b");
    EXPECT_EQ(host->pollKey(), "c");
    EXPECT_EQ(host->pollKey(), "");
}

// The window framebuffer and the renderer (Mesa's on the CPU here) show the
// same picture; without direct rendering the host picks the framebuffer.
TEST_F(WindowHostInProcess, BothPresentationsShowTheScreenAt4To3) {
    screen.setTextColour(10);
    screen.printLine("Sharp at every size");
    screen.setTextColour(143);
    screen.printLine(std::string(40, static_cast<char>(219)));
    screen.setTextColour(169);
    screen.printLine("Centred with black bars");
    const ScreenPixels expected = screen.pixels();
    const Presentation kinds[] = {Presentation::automatic, Presentation::renderer};
    for (Presentation kind : kinds) {
        startHost({kind, {}});
        if (kind == Presentation::automatic) {
            EXPECT_EQ(presentation, Presentation::framebuffer);
        }
        const Window window = waitForWindow(x->display(), "Velmaronque Glowmarquint 2.0", 10s);
        ASSERT_NE(window, 0u);
        for (PixelSize size : {PixelSize{1280, 960}, PixelSize{1000, 900}, PixelSize{1200, 700}}) {
            resizeWindow(x->display(), window, size.width, size.height);
            std::string problem = "no picture";
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!problem.empty() && std::chrono::steady_clock::now() < deadline) {
                host->pollKey();
                const auto picture = takePicture(x->display(), window);
                if (!picture || picture->width != size.width || picture->height != size.height) continue;
                std::string barsProblem;
                const ScreenPixels shown = screenShown(*picture, expected, barsProblem);
                problem = !barsProblem.empty() ? barsProblem : shown != expected ? "the screen differs" : "";
            }
            EXPECT_EQ(problem, "") << (kind == Presentation::renderer ? "renderer" : "framebuffer") << " at "
                                   << size.width << " x " << size.height;
        }
        host->restoreTextMode();
        host.reset();
    }
}

// Below twice the screen's size both presentations scale down from a whole
// multiple as the scaler does; the renderer's smoothing (on the GPU, or
// Mesa's here) may round differently.
TEST_F(WindowHostInProcess, SmallWindowsShowTheSharpScaleInBothPresentations) {
    screen.setTextColour(14);
    screen.printLine("Small but sharp");
    screen.setTextColour(40);
    screen.printLine(std::string(40, static_cast<char>(178)));
    ColourTable colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = rgbOf(static_cast<ColourNumber>(i));
    const PixelSize size{500, 375};
    PictureScaler scaler;
    scaler.resize(size.width, size.height);
    std::vector<Colour32> expected(static_cast<std::size_t>(size.width * size.height));
    scaler.draw(screen.pixels(), colours, {0, 0, size.width, size.height}, expected.data(), size.width);

    for (Presentation kind : {Presentation::framebuffer, Presentation::renderer}) {
        const int tolerance = kind == Presentation::renderer ? 3 : 0;
        startHost({kind, {}});
        const Window window = waitForWindow(x->display(), "Velmaronque Glowmarquint 2.0", 10s);
        ASSERT_NE(window, 0u);
        resizeWindow(x->display(), window, size.width, size.height);
        std::string problem = "no picture";
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!problem.empty() && std::chrono::steady_clock::now() < deadline) {
            host->pollKey();
            const auto picture = takePicture(x->display(), window);
            if (!picture || picture->width != size.width || picture->height != size.height) continue;
            problem.clear();
            for (std::size_t i = 0; i < expected.size() && problem.empty(); ++i) {
                for (int shift : {0, 8, 16}) {
                    const int want = static_cast<int>((expected[i] >> shift) & 0xff);
                    const int got = static_cast<int>((picture->pixels[i] >> shift) & 0xff);
                    if (std::abs(want - got) > tolerance) {
                        problem = "pixel " + std::to_string(i % static_cast<std::size_t>(size.width)) + ", " +
                                  std::to_string(i / static_cast<std::size_t>(size.width)) + " differs";
                    }
                }
            }
        }
        EXPECT_EQ(problem, "") << (kind == Presentation::renderer ? "renderer" : "framebuffer");
        host->restoreTextMode();
        host.reset();
    }
}

// On Wayland drawn in software, the window's framebuffer (which SDL makes
// from one texture) is the cheaper presentation: half the idle CPU of the
// renderer's two passes.
TEST_F(WindowHostInProcess, OnWaylandInSoftwareTheFramebufferPresents) {
    const fs::path runtime = fs::temp_directory_path() / ("glow-weston-" + std::to_string(getpid()));
    std::string whyNot;
    auto weston = WestonServer::start(*x, runtime.string(), whyNot);
    if (!weston) GTEST_SKIP() << whyNot;
    if (fs::exists("/dev/dri")) GTEST_SKIP() << "graphics hardware may be there";
    for (const auto& [name, value] : weston->environment()) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    setenv("SDL_VIDEODRIVER", "wayland", 1);
    startHost();
    EXPECT_EQ(presentation, Presentation::framebuffer);
    host->restoreTextMode();
    weston.reset();
    fs::remove_all(runtime);
}

// Each pollKey that finds nothing sleeps until an event or just past the
// next half-second boundary: the clock read after it never skips a half
// second, and an idle program does not spin.
TEST_F(WindowHostInProcess, IdlePollsSeeEveryHalfSecondWithoutSpinning) {
    startHost();
    float previous = halfSecondCount(host->clockSeconds());
    int polls = 0;
    int halfSeconds = 0;
    while (halfSeconds < 4) {
        ASSERT_EQ(host->pollKey(), "");
        ++polls;
        const float now = halfSecondCount(host->clockSeconds());
        if (now == previous) continue;
        EXPECT_TRUE(now == previous + 1 || now == 0) << "skipped from " << previous << " to " << now;
        previous = now;
        ++halfSeconds;
    }
    EXPECT_LE(polls, 40) << "pollKey returned " << polls << " times in about two seconds";
}

// What the window showed may be lost (another window lay over it); SDL then
// sends SDL_WINDOWEVENT_EXPOSED, and the picture comes again although the
// screen did not change.
TEST_F(WindowHostInProcess, AnExposedWindowIsDrawnAgain) {
    screen.setTextColour(14);
    screen.printLine("Drawn again when exposed");
    const ScreenPixels expected = screen.pixels();
    startHost();
    const Window window = waitForWindow(x->display(), "Velmaronque Glowmarquint 2.0", 10s);
    ASSERT_NE(window, 0u);
    // Polls until the window shows the screen (or, with `spoiled`, not).
    const auto waitUntilShown = [&](bool shown) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            host->pollKey();
            const auto picture = takePicture(x->display(), window);
            if (!picture) continue;
            std::string barsProblem;
            if ((screenShown(*picture, expected, barsProblem) == expected) == shown) return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntilShown(true)) << "the first picture";

    // The picture lost, behind SDL's back.
    GC gc = XCreateGC(x->display(), window, 0, nullptr);
    XSetForeground(x->display(), gc, 0x0000ff);
    XFillRectangle(x->display(), window, gc, 0, 0, 4000, 4000);
    XFreeGC(x->display(), gc);
    XSync(x->display(), False);
    ASSERT_TRUE(waitUntilShown(false)) << "the window was not painted over";

    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    pushEvent(exposed);
    EXPECT_TRUE(waitUntilShown(true)) << "the exposed window does not show the screen again";
}

TEST_F(WindowHostInProcess, APictureThatCannotBeSavedIsShownInTheTitleAndTheRunGoesOn) {
    startHost();
    const fs::path home = fs::temp_directory_path() / ("glow-host-home-" + std::to_string(getpid()));
    fs::create_directories(home);
    // A pictures folder nobody, root included, can write into.
    std::ofstream(home / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"/proc\"\n";
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.keysym.scancode = SDL_SCANCODE_PRINTSCREEN;
    press.key.keysym.sym = SDLK_PRINTSCREEN;
    pushEvent(press);
    press.type = SDL_KEYUP;
    pushEvent(press);
    pushEvent(typed("k"));
    EXPECT_EQ(nextKey(), "k");
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(home);
    const std::string title =
        windowTitle(x->display(), findWindow(x->display(), "Velmaronque Glowmarquint 2.0"));
    EXPECT_NE(title.find("not saved"), std::string::npos) << title;
}

TEST_F(WindowHostInProcess, GameControllersPressKeysAndMayComeAndGo) {
    startHost();
    auto attach = [] {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        return index;
    };
    // Presses a controller button through the joystick button it is bound to.
    auto press = [](int index, SDL_GameControllerButton button) {
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        ASSERT_NE(controller, nullptr) << SDL_GetError();
        const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForButton(controller, button);
        ASSERT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_BUTTON);
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
        SDL_JoystickSetVirtualButton(joystick, bind.value.button, SDL_PRESSED);
        SDL_JoystickUpdate();
        SDL_JoystickSetVirtualButton(joystick, bind.value.button, SDL_RELEASED);
        SDL_JoystickUpdate();
        SDL_GameControllerClose(controller);
    };

    const int first = attach();
    press(first, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(nextKey(), "A");
    press(first, SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(nextKey(), characterKey(27));
    ASSERT_EQ(SDL_JoystickDetachVirtual(first), 0) << SDL_GetError();
    EXPECT_EQ(nextKey(300ms), "");

    const int second = attach();
    press(second, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(nextKey(), extendedKey(scan::kRight));
    ASSERT_EQ(SDL_JoystickDetachVirtual(second), 0) << SDL_GetError();
}

}  // namespace
}  // namespace glow
