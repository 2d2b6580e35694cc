// The window host inside the test process, in an X server of the test's
// own: its queue of keys and saves, its notice, its waiting, its size, icon
// and pointer, picture failures and game controllers (SDL's virtual ones)
// coming and going.

#include "platform/hosts/window/window_host.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <stop_token>
#include <thread>
#include <tuple>

#include "platform/hosts/posix/picture_saving.h"
#include "platform/hosts/window/notice_overlay.h"
#include "platform/hosts/window/picker_overlay.h"
#include "platform/numbers.h"
#include "platform/screen/app_icon.h"
#include "platform/screen/frame_scaling.h"
#include "tests/posix/temporary_folder.h"
#include "tests/window/editor_stand_in.h"
#include "tests/window/screen_in_frame.h"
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
        openWindowsOn(*x);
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

    // Polls the host and takes pictures of `window` until `shows` accepts
    // one, for at most `timeout`: whether it did.
    bool untilShown(Window window, const std::function<bool(const WindowFrame&)>& shows,
                    Milliseconds timeout = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            host->pollKey();
            const auto picture = takeFrame(x->display(), window);
            if (picture && shows(*picture)) return true;
        }
        return false;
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

SDL_Event keyDown(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = modifiers;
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
            untilShown(window, [&](const WindowFrame& picture) {
                if (picture.width != size.width || picture.height != size.height) return false;
                std::string barsProblem;
                const ScreenPixels shown = screenShown(picture, expected, barsProblem);
                problem = !barsProblem.empty() ? barsProblem : shown != expected ? "the screen differs" : "";
                return problem.empty();
            });
            EXPECT_EQ(problem, "") << (kind == Presentation::renderer ? "renderer" : "framebuffer") << " at "
                                   << size.width << " x " << size.height;
        }
        host->restoreTextMode();
        host.reset();
    }
}

// Ctrl+S typed between two keys: the picture shows what the program drew
// for the key before it, not what it draws for the key after it.
TEST_F(WindowHostInProcess, ASaveShowsTheScreenAsDrawnForEveryKeyBeforeIt) {
    const PicturesFolder folder;
    startHost();
    pushEvent(typed("r"));
    pushEvent(keyDown(SDL_SCANCODE_S, 's', KMOD_LCTRL));
    pushEvent(keyDown(SDL_SCANCODE_X, 'x', KMOD_NONE));
    pushEvent(typed("x"));
    ASSERT_EQ(nextKey(), "r");
    screen.printLine("drawn for r");
    const ScreenPixels afterR = screen.pixels();
    ASSERT_EQ(nextKey(), "x");
    screen.printLine("drawn for x");
    const std::vector<fs::path> pictures = folder.pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_TRUE(screenOfPng(pictures.front().string()) == afterR)
        << "the picture does not show the screen after r";
}

// The notice over the picture, white on blue, in both presentations; it
// goes after a few seconds, and the picture saved never holds it.
TEST_F(WindowHostInProcess, TheSaveNoticeShowsOverThePictureAndGoes) {
    const PicturesFolder folder;
    screen.setTextColour(14);
    screen.printLine("Keep the art");
    const ScreenPixels expectedScreen = screen.pixels();
    for (Presentation kind : {Presentation::framebuffer, Presentation::renderer}) {
        const char* name = kind == Presentation::renderer ? "renderer" : "framebuffer";
        startHost({kind, {}});
        const Window window = waitForWindow(x->display(), "Velmaronque Glowmarquint 2.0", 10s);
        ASSERT_NE(window, 0u);
        const std::vector<fs::path> before = folder.pictures();
        pushEvent(keyDown(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_NONE));
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (folder.pictures().size() == before.size() && std::chrono::steady_clock::now() < deadline)
            host->pollKey();
        std::vector<fs::path> added;
        const std::vector<fs::path> after = folder.pictures();
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(added));
        ASSERT_EQ(added.size(), 1u) << name;
        const fs::path newest = added.front();
        EXPECT_TRUE(screenOfPng(newest.string()) == expectedScreen)
            << name << ": the picture holds the notice";

        const bool shown = untilShown(window, [&](const WindowFrame& taken) {
            return taken.width == 1280 && taken.height == 960 && savedNoticeProblem(taken, newest).empty();
        });
        EXPECT_TRUE(shown) << name << ": no notice saying that " << newest << " was saved";

        const bool gone = untilShown(
            window,
            [&](const WindowFrame& taken) {
                std::string barsProblem;
                return screenShown(taken, expectedScreen, barsProblem) == expectedScreen;
            },
            20s);
        EXPECT_TRUE(gone) << name << ": the notice stays";
        host->restoreTextMode();
        host.reset();
    }
}

TEST_F(WindowHostInProcess, ThePointerHidesWhenItRestsAndStaysHiddenInFullScreen) {
    startHost();
    SDL_Event moved{};
    moved.type = SDL_MOUSEMOTION;
    pushEvent(moved);
    host->pollKey();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "a moved pointer shows";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE && std::chrono::steady_clock::now() < deadline)
        host->pollKey();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "a resting pointer hides";

    pushEvent(keyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT));
    host->pollKey();
    pushEvent(moved);
    host->pollKey();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "the pointer shows in full screen";
}

// The host with a stand-in for the program behind its hand.
class WindowHostWithHand : public WindowHostInProcess {
protected:
    void SetUp() override {
        WindowHostInProcess::SetUp();
        if (IsSkipped()) return;
        setenv("GLOWMARQUINT_KEEPING", "off", 1);
        startHost();
        host->handleBoard(editor.handling());
        const Window window = waitForWindow(x->display(), "Velmaronque Glowmarquint 2.0", 10s);
        ASSERT_NE(window, 0u);
        XWindowAttributes attributes{};
        XGetWindowAttributes(x->display(), window, &attributes);
        drawable = {attributes.width, attributes.height};
    }

    // The keys the host gives until it gives none for a while, each taken
    // by the stand-in as the program would take it.
    std::vector<KeyText> keysTaken(Milliseconds quiet = 300ms) {
        std::vector<KeyText> keys;
        for (KeyText key; !(key = nextKey(quiet)).empty();) {
            editor.take(key);
            keys.push_back(key);
        }
        return keys;
    }

    // The middle of a cell in the window, as a share of its size.
    static std::pair<float, float> cellShare(BoardPosition cell) {
        return {static_cast<float>((cell.column - 1) * 8 + 4) / kScreenWidth,
                static_cast<float>((cell.row - 1) * 8 + 4) / kScreenHeight};
    }

    static SDL_Event finger(Uint32 type, SDL_FingerID id, BoardPosition cell) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchId = 1;
        event.tfinger.fingerId = id;
        std::tie(event.tfinger.x, event.tfinger.y) = cellShare(cell);
        return event;
    }

    // A mouse button at a pixel of the window (on X11 a window unit is one).
    static SDL_Event button(Uint32 type, Uint8 which, int atX, int atY, Uint32 mouse = 0) {
        SDL_Event event{};
        event.type = type;
        event.button.which = mouse;
        event.button.button = which;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = atX;
        event.button.y = atY;
        return event;
    }

    void click(int atX, int atY, Uint8 which = SDL_BUTTON_LEFT) {
        pushEvent(button(SDL_MOUSEBUTTONDOWN, which, atX, atY));
        pushEvent(button(SDL_MOUSEBUTTONUP, which, atX, atY));
    }

    test::EditorStandIn editor;
    PixelSize drawable;
};

// A finger is the main button: a tap moves the cursor, a finger moved
// across cells paints; held still it copies its cell and moves nothing
// when lifted. The mouse that SDL makes of a touch does nothing more.
TEST_F(WindowHostWithHand, OnATouchScreenAFingerClicksDragsAndALongPressCopies) {
    editor.viewed.board.at(6, 4) = {65, 4};
    pushEvent(finger(SDL_FINGERDOWN, 7, {3, 2}));
    pushEvent(finger(SDL_FINGERUP, 7, {3, 2}));
    keysTaken();
    EXPECT_EQ(editor.viewed.cursor, (BoardPosition{3, 2})) << "a tap";

    pushEvent(finger(SDL_FINGERDOWN, 8, {6, 4}));
    pushEvent(finger(SDL_FINGERDOWN, 9, {20, 20}));  // a second finger rests
    EXPECT_EQ(keysTaken(200ms), std::vector<KeyText>{}) << "not yet a long press";
    keysTaken(800ms);
    EXPECT_EQ(editor.viewed.cursor, (BoardPosition{6, 4}));
    EXPECT_EQ(editor.viewed.clipboard, (BoardCell{65, 4})) << "a long press copies";
    pushEvent(finger(SDL_FINGERUP, 9, {20, 20}));
    pushEvent(finger(SDL_FINGERUP, 8, {6, 4}));
    EXPECT_EQ(keysTaken(), std::vector<KeyText>{}) << "lifted after the long press";

    SDL_Event touchMouse = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10, SDL_TOUCH_MOUSEID);
    pushEvent(touchMouse);
    touchMouse.type = SDL_MOUSEBUTTONUP;
    pushEvent(touchMouse);
    EXPECT_EQ(keysTaken(), std::vector<KeyText>{}) << "the mouse made of a touch";

    pushEvent(finger(SDL_FINGERDOWN, 10, {2, 10}));
    pushEvent(finger(SDL_FINGERMOTION, 10, {5, 10}));
    pushEvent(finger(SDL_FINGERUP, 10, {5, 10}));
    const std::vector<KeyText> painted = keysTaken();
    EXPECT_EQ(std::count(painted.begin(), painted.end(), "B"), 4) << "a drag pastes into every cell";
    EXPECT_EQ(editor.viewed.cursor, (BoardPosition{5, 10}));
    // The lifted finger's stroke is over: a mouse moved over the board
    // without a button does nothing.
    SDL_Event moved{};
    moved.type = SDL_MOUSEMOTION;
    moved.motion.x = drawable.width / 2;
    moved.motion.y = drawable.height / 2;
    pushEvent(moved);
    EXPECT_EQ(keysTaken(), std::vector<KeyText>{});
}

// While the pickers are open the keys are theirs: the arrows choose, Enter
// takes, Escape closes, other keys do nothing; a press on an item picks it,
// one beside them puts them away and does nothing on the board.
TEST_F(WindowHostWithHand, ThePickersTakeTheKeysAndThePointerWhileOpen) {
    editor.viewed.board.at(1, 1) = {65, 4};
    const auto openPickers = [&] {
        pushEvent(keyDown(SDL_SCANCODE_P, 'p', KMOD_LCTRL));
        EXPECT_EQ(keysTaken(), std::vector<KeyText>{});
    };
    openPickers();
    pushEvent(keyDown(SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE));
    pushEvent(keyDown(SDL_SCANCODE_X, 'x', KMOD_NONE));
    pushEvent(typed("x"));
    pushEvent(keyDown(SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE));
    pushEvent(keyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE));
    pushEvent(keyDown(SDL_SCANCODE_R, 'r', KMOD_NONE));  // typed after the pick: comes after it
    pushEvent(typed("r"));
    EXPECT_EQ(keysTaken(), (std::vector<KeyText>{"R", "R", "r"}));
    EXPECT_EQ(editor.viewed.board.at(1, 1).glyph, 68);

    // The glyph 70 in the picker: the seventh of the third row.
    openPickers();
    const int height = (pickerRows(Pick::Kind::glyph) + 1) * kPickerItemPixels;
    const PixelRect area = pickerArea(drawable, {1, 1}, height);
    const int itemX =
        area.x + (6 * kPickerItemPixels + 5) * area.width / (kPickerColumns * kPickerItemPixels);
    const int itemY = area.y + (2 * kPickerItemPixels + 5) * area.height / height;
    click(itemX, itemY);
    EXPECT_EQ(keysTaken(), (std::vector<KeyText>{"R", "R"}));
    EXPECT_EQ(editor.viewed.board.at(1, 1).glyph, 70);

    openPickers();
    click(area.x - 20, itemY);  // beside them, on the board
    pushEvent(keyDown(SDL_SCANCODE_L, 'l', KMOD_NONE));
    pushEvent(typed("l"));
    EXPECT_EQ(keysTaken(), std::vector<KeyText>{"l"});
    EXPECT_EQ(editor.viewed.cursor, (BoardPosition{1, 1}));

    openPickers();
    pushEvent(keyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE));
    pushEvent(keyDown(SDL_SCANCODE_L, 'l', KMOD_NONE));
    pushEvent(typed("l"));
    EXPECT_EQ(keysTaken(), std::vector<KeyText>{"l"});
    EXPECT_EQ(editor.viewed.board.at(1, 1).glyph, 68);
    EXPECT_EQ(editor.viewed.cursor, (BoardPosition{1, 1}));
}

// The main button clicks and drags, the second copies; presses on the
// bars, on rows 24 and 25 and with the middle button do nothing.
TEST_F(WindowHostWithHand, TheMouseClicksDragsAndCopiesOnTheBoardAlone) {
    const auto pixelOf = [&](BoardPosition cell) {
        const auto [across, down] = cellShare(cell);
        return std::pair{static_cast<int>(across * static_cast<float>(drawable.width)),
                         static_cast<int>(down * static_cast<float>(drawable.height))};
    };
    editor.viewed.board.at(4, 2) = {66, 5};
    const auto [copyX, copyY] = pixelOf({4, 2});
    click(copyX, copyY, SDL_BUTTON_RIGHT);
    keysTaken();
    EXPECT_EQ(editor.viewed.clipboard, (BoardCell{66, 5}));
    EXPECT_EQ(editor.viewed.cursor, (BoardPosition{4, 2}));

    const auto [fromX, fromY] = pixelOf({10, 3});
    const auto [toX, toY] = pixelOf({13, 3});
    pushEvent(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, fromX, fromY));
    SDL_Event moved{};
    moved.type = SDL_MOUSEMOTION;
    moved.motion.x = toX;
    moved.motion.y = toY;
    moved.motion.state = SDL_BUTTON_LMASK;
    pushEvent(moved);
    pushEvent(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, toX, toY));
    const std::vector<KeyText> painted = keysTaken();
    EXPECT_EQ(std::count(painted.begin(), painted.end(), "B"), 4) << "a drag faster than the host reads";
    EXPECT_EQ(editor.viewed.cursor, (BoardPosition{13, 3}));

    const int row24 = drawable.height * (23 * 8 + 2) / kScreenHeight;
    const auto [middleX, middleY] = pixelOf({20, 12});
    click(middleX, row24);
    click(middleX, drawable.height - 1);
    click(middleX, middleY, SDL_BUTTON_MIDDLE);
    EXPECT_EQ(keysTaken(), std::vector<KeyText>{});
    EXPECT_EQ(editor.viewed.cursor, (BoardPosition{13, 3}));
}

// The icons of _NET_WM_ICON on `window`: each the program's icon at its size.
void expectIconsOn(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20,
                                 False, XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr) << "no icon";
    std::vector<unsigned long> property(count);
    std::memcpy(property.data(), data, count * sizeof(unsigned long));
    XFree(data);
    std::vector<unsigned long> sizes;
    for (std::size_t at = 0; at + 2 <= property.size();) {
        const unsigned long size = property[at];
        ASSERT_EQ(property[at + 1], size) << "a square icon";
        const IconPixels expected = drawAppIcon(static_cast<int>(size));
        ASSERT_LE(at + 2 + size * size, property.size()) << "the icon of " << size << " pixels is cut short";
        for (std::size_t i = 0; i < size * size; ++i) {
            const std::uint8_t* rgba = &expected.rgba[i * 4];
            const unsigned long argb = static_cast<unsigned long>(rgba[3]) << 24 |
                                       static_cast<unsigned long>(rgba[0]) << 16 |
                                       static_cast<unsigned long>(rgba[1]) << 8 | rgba[2];
            ASSERT_EQ(property[at + 2 + i] & 0xffffffffUL, argb) << size << " pixels, pixel " << i;
        }
        sizes.push_back(size);
        at += 2 + size * size;
    }
    EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 32, 48, 64, 128}));
}

// The window manager gets the program's icon, the same pictures as the
// installed icon files, at the small sizes too: shrunk from a large one, a
// 16-pixel icon would be a smear. Also after a renderer gave the window
// another X window.
TEST_F(WindowHostInProcess, TheWindowCarriesTheProgramsIconAtEachSize) {
    for (const Presentation kind : {Presentation::framebuffer, Presentation::renderer}) {
        startHost({kind, {}});
        const Window window = waitForWindow(x->display(), "Velmaronque Glowmarquint 2.0", 10s);
        ASSERT_NE(window, 0u);
        expectIconsOn(x->display(), window);
        host->restoreTextMode();
        host.reset();
    }
}

// The first window size on desktops of several sizes (Xvfb without a window
// manager: the whole screen is usable).
TEST_F(WindowHostInProcess, StartsAtTheLargestMultipleOf320By240ThatFits) {
    struct Case {
        int width;
        int height;
        PixelSize window;
    };
    for (const Case& c : {Case{1920, 1080, {1280, 960}}, Case{3840, 2160, {2560, 1920}}}) {
        std::string whyNot;
        auto desktop = XvfbServer::start(whyNot, c.width, c.height);
        ASSERT_TRUE(desktop) << whyNot;
        setenv("DISPLAY", desktop->name().c_str(), 1);
        std::string noHost;
        auto started = makeWindowHost(noHost);
        ASSERT_TRUE(started) << noHost;
        started->openDisplay(screen);
        started->pollKey();
        const Window window = waitForWindow(desktop->display(), "Velmaronque Glowmarquint 2.0", 10s);
        ASSERT_NE(window, 0u);
        XWindowAttributes attributes{};
        XGetWindowAttributes(desktop->display(), window, &attributes);
        EXPECT_EQ((PixelSize{attributes.width, attributes.height}), c.window) << c.width << " x " << c.height;
        started->restoreTextMode();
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
    FrameScaler scaler;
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
        untilShown(window, [&](const WindowFrame& picture) {
            if (picture.width != size.width || picture.height != size.height) return false;
            problem.clear();
            for (std::size_t i = 0; i < expected.size() && problem.empty(); ++i) {
                for (int shift : {0, 8, 16}) {
                    const int want = static_cast<int>((expected[i] >> shift) & 0xff);
                    const int got = static_cast<int>((picture.pixels[i] >> shift) & 0xff);
                    if (std::abs(want - got) > tolerance) {
                        problem = "pixel " + std::to_string(i % static_cast<std::size_t>(size.width)) + ", " +
                                  std::to_string(i / static_cast<std::size_t>(size.width)) + " differs";
                    }
                }
            }
            return problem.empty();
        });
        EXPECT_EQ(problem, "") << (kind == Presentation::renderer ? "renderer" : "framebuffer");
        host->restoreTextMode();
        host.reset();
    }
}

// On Wayland drawn in software the host's own framebuffer presents, also
// where the desktop doubles the window units: there it draws all the
// pixels, and the window starts at the size in pixels, as on a desktop
// without HiDPI.
TEST_F(WindowHostInProcess, OnWaylandInSoftwareTheFramebufferPresentsAtEveryScale) {
    if (fs::exists("/dev/dri")) GTEST_SKIP() << "graphics hardware may be there";
    for (const int scale : {1, 2}) {
        const fs::path runtime = fs::temp_directory_path() / ("glow-weston-" + std::to_string(getpid()));
        std::string whyNot;
        auto weston = WestonServer::start(*x, runtime.string(), whyNot, scale);
        if (!weston) GTEST_SKIP() << whyNot;
        for (const auto& [name, value] : weston->environment()) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        setenv("SDL_VIDEODRIVER", "wayland", 1);
        startHost();
        EXPECT_EQ(presentation, Presentation::framebuffer) << "scale " << scale;
        int width = 0;
        int height = 0;
        SDL_GetWindowSizeInPixels(SDL_GetWindowFromID(1), &width, &height);
        // 1280 x 1024 units less a margin hold 3 x 320 x 240 units, 7 x in pixels at twice the size.
        EXPECT_EQ((PixelSize{width, height}), scale == 1 ? (PixelSize{960, 720}) : (PixelSize{2240, 1680}))
            << "scale " << scale;
        host->restoreTextMode();
        host.reset();
        weston.reset();
        fs::remove_all(runtime);
    }
}

// The longest time the process went without running, as a thread of its
// own sees it that wakes every 10 ms: on a busy machine that can be half a
// second, and then the clock skips a half second whatever the host does.
class StallWatch {
public:
    StallWatch()
        : thread_([this](const std::stop_token& stop) {
              while (!stop.stop_requested()) {
                  std::this_thread::sleep_for(10ms);
                  tick();
              }
          }) {}
    void restart() {
        const std::scoped_lock lock(mutex_);
        longest_ = {};
        last_ = Clock::now();
    }
    // Up to now: also the time since the thread's last wake.
    Milliseconds longest() {
        tick();
        const std::scoped_lock lock(mutex_);
        return std::chrono::duration_cast<Milliseconds>(longest_);
    }

private:
    using Clock = std::chrono::steady_clock;
    void tick() {
        const std::scoped_lock lock(mutex_);
        const auto now = Clock::now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    std::mutex mutex_;
    Clock::time_point last_ = Clock::now();
    Clock::duration longest_{};
    std::jthread thread_;  // last: it ends before the rest
};

// Each pollKey that finds nothing sleeps until an event or just past the
// next half-second boundary: the clock read after it never skips a half
// second (but where the whole process stalled), and an idle program does
// not spin.
TEST_F(WindowHostInProcess, IdlePollsSeeEveryHalfSecondWithoutSpinning) {
    startHost();
    StallWatch stalls;
    float previous = halfSecondCount(host->clockSeconds());
    int polls = 0;
    int halfSeconds = 0;
    while (halfSeconds < 4) {
        stalls.restart();
        ASSERT_EQ(host->pollKey(), "");
        ++polls;
        const float now = halfSecondCount(host->clockSeconds());
        if (now == previous) continue;
        const bool nextHalfSecond = now == previous + 1 || now == 0;
        if (!nextHalfSecond && stalls.longest() >= 250ms) {
            previous = now;
            continue;
        }
        EXPECT_TRUE(nextHalfSecond) << "skipped from " << previous << " to " << now
                                    << ", while the process never went more than " << stalls.longest().count()
                                    << " ms without running";
        previous = now;
        ++halfSeconds;
    }
    EXPECT_LE(polls, 40) << "pollKey returned " << polls << " times in about two seconds";
}

// X events the host does not act on (a property of its window that another
// client changes, 20 times a second) wake it no more than the blink does.
// SDL passes every X event on, and each one queued while SDL waited used to
// send it a wake-up that came back as one more: typing woke it thousands
// of times a second.
TEST_F(WindowHostInProcess, XEventsTheHostIgnoresLeaveItAsleep) {
    startHost();
    const Window window = waitForWindow(x->display(), "Velmaronque Glowmarquint 2.0", 10s);
    ASSERT_NE(window, 0u);
    std::jthread otherClient([&](const std::stop_token& stop) {
        Display* display = XOpenDisplay(x->name().c_str());
        if (display == nullptr) return;
        const Atom property = XInternAtom(display, "GLOW_TEST_COUNT", False);
        for (long count = 0; !stop.stop_requested(); ++count) {
            XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&count), 1);
            XFlush(display);
            std::this_thread::sleep_for(50ms);
        }
        XCloseDisplay(display);
    });
    int polls = 0;
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < end) {
        EXPECT_EQ(host->pollKey(), "");
        ++polls;
    }
    otherClient.request_stop();
    otherClient.join();
    EXPECT_LE(polls, 20) << "pollKey returned " << polls << " times in two seconds of 40 property changes";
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
        return untilShown(window, [&](const WindowFrame& picture) {
            std::string barsProblem;
            return (screenShown(picture, expected, barsProblem) == expected) == shown;
        });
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
