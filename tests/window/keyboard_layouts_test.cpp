// The window host under the keyboard layouts users have, set with
// setxkbmap on the test's own X server: physical keys pressed through XTest
// (evdev key codes, as a PC keyboard sends them) give the key texts of the
// characters the layout types, dead keys, AltGr and Alt with keypad digits
// included; Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z undo and redo on each.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/hosts/window/window_host.h"
#include "platform/keyboard/keys.h"
#include "tests/window/editor_stand_in.h"
#include "tests/window/x_server.h"

#ifdef GLOW_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

namespace glow {
namespace {

using namespace test;

// Key codes of an evdev keyboard, by the key's place on a US keyboard.
enum EvdevKey : unsigned {
    k1 = 10,
    k2 = 11,
    k3 = 12,
    kMinus = 20,
    kEquals = 21,
    kTab = 23,
    kQ = 24,
    kW = 25,
    kE = 26,
    kR = 27,
    kY = 29,
    kLeftBracket = 34,
    kRightBracket = 35,
    kLeftCtrl = 37,
    kA = 38,
    kL = 46,
    kSemicolon = 47,
    kApostrophe = 48,
    kGrave = 49,
    kLeftShift = 50,
    kBackslash = 51,
    kZ = 52,
    kX = 53,
    kB = 56,
    kSpace = 65,
    kLeftAlt = 64,
    kKeypad5 = 84,
    kKeypad6 = 85,
    kAltGr = 108,
};

// Modifiers held while the keys are pressed one after the other.
struct Chord {
    std::vector<unsigned> held;
    std::vector<unsigned> keys;
};

struct LayoutCase {
    const char* layout;
    const char* variant;
    const char* what;
    std::vector<Chord> chords;
    std::vector<KeyText> keys;
};

std::vector<LayoutCase> layoutCases() {
    return {
        {"us",
         "",
         "letters, shifted letters, - and +",
         {{{}, {kR}}, {{kLeftShift}, {kR}}, {{}, {kMinus}}, {{kLeftShift}, {kEquals}}},
         {"r", "R", "-", "+"}},
        {"us",
         "",
         "Alt with keypad digits enters a code when Alt goes up",
         {{{kLeftAlt}, {kKeypad6, kKeypad5}}, {{}, {kR}}},
         {"A", "r"}},
        {"de",
         "",
         "Z and Y swapped, sharp s, AltGr, dead circumflex",
         {{{}, {kY}},
          {{}, {kZ}},
          {{}, {kMinus}},
          {{kAltGr}, {kQ}},
          {{}, {kRightBracket}},
          {{}, {kGrave}},
          {{}, {kE}}},
         {"z", "y", characterKey(225), "@", "+", characterKey(136)}},
        {"de", "nodeadkeys", "the circumflex key types ^ at once", {{{}, {kGrave}}, {{}, {kR}}}, {"^", "r"}},
        {"fr",
         "",
         "A and Q swapped, the top row's characters and shifted digits, dead circumflex",
         {{{}, {kQ}},
          {{}, {kA}},
          {{}, {k1}},
          {{}, {k2}},
          {{kLeftShift}, {k1}},
          {{}, {kLeftBracket}},
          {{}, {kE}}},
         {"a", "q", "&", characterKey(130), "1", characterKey(136)}},
        {"us",
         "intl",
         "dead acute with e, and with Space for the apostrophe",
         {{{}, {kApostrophe}}, {{}, {kE}}, {{}, {kApostrophe}}, {{}, {kSpace}}},
         {characterKey(130), "'"}},
        {"gb",
         "",
         "the pound sign and #",
         {{{kLeftShift}, {k3}}, {{}, {kBackslash}}},
         {characterKey(156), "#"}},
        {"ch",
         "",
         "AltGr+2 for @, and o umlaut",
         {{{kAltGr}, {k2}}, {{}, {kSemicolon}}},
         {"@", characterKey(148)}},
        // Letters of other scripts: the key's place on the US layout.
        {"ru",
         "",
         "Cyrillic letters as the US letters of their keys, - and +",
         {{{}, {kR}}, {{kLeftShift}, {kR}}, {{}, {kA}}, {{}, {kMinus}}, {{kLeftShift}, {kEquals}}},
         {"r", "R", "a", "-", "+"}},
        {"gr",
         "",
         "Greek letters as the US letters of their keys, also those code page 437 has",
         {{{}, {kR}}, {{}, {kL}}, {{}, {kA}}, {{}, {kB}}, {{}, {kX}}},
         {"r", "l", "a", "b", "x"}},
    };
}

class KeyboardLayouts : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef GLOW_HAVE_XTEST
        GTEST_SKIP() << "built without XTest (Debian package libxtst-dev)";
#endif
        if (!onPath("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed (Debian package x11-xkb-utils)";
        std::string whyNot;
        x = XvfbServer::start(whyNot);
        if (!x) GTEST_SKIP() << "no X server: " << whyNot;
        openWindowsOn(*x);
        // Dead keys compose through the X input method, as on a desktop
        // with a UTF-8 locale.
        setenv("LC_ALL", "C.UTF-8", 1);
        screen.enterGraphicsMode();
    }
    void TearDown() override {
        if (host) host->restoreTextMode();
        host.reset();
        x.reset();
    }

    void press(const std::vector<Chord>& chords) {
#ifdef GLOW_HAVE_XTEST
        Display* display = x->display();
        auto send = [&](unsigned key, bool down) {
            XTestFakeKeyEvent(display, key, down ? True : False, CurrentTime);
            XSync(display, False);
        };
        for (const Chord& chord : chords) {
            for (unsigned key : chord.held)
                send(key, true);
            for (unsigned key : chord.keys) {
                send(key, true);
                send(key, false);
            }
            std::for_each(chord.held.rbegin(), chord.held.rend(), [&](unsigned key) { send(key, false); });
        }
#else
        (void)chords;
#endif
    }

    // The key texts that come before the Tab that ends every case.
    std::vector<KeyText> keysBeforeTab() {
        std::vector<KeyText> keys;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            KeyText key = host->pollKey();
            if (key == characterKey(9)) break;
            if (!key.empty()) keys.push_back(key);
        }
        return keys;
    }

    // Sets the layout, opens the host's window and waits for its focus.
    void startOn(const char* layout, const char* variant) {
        std::vector<std::string> command = {"setxkbmap", "-display", x->name(), "-layout", layout};
        if (*variant != '\0') command.insert(command.end(), {"-variant", variant});
        ASSERT_EQ(runToEnd(command, 30s), 0) << "setxkbmap " << layout << " " << variant;

        std::string whyNot;
        host = makeWindowHost(whyNot);
        ASSERT_TRUE(host) << whyNot;
        host->openDisplay(screen);
        host->pollKey();
        const Window window = waitForWindow(x->display(), "Velmaronque Glowmarquint 2.0", 10s);
        ASSERT_NE(window, 0u);
        // SDL reads the keyboard's state when the focus comes: keys pressed
        // before then would be counted twice.
        focusWindow(x->display(), window);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (SDL_GetKeyboardFocus() == nullptr && std::chrono::steady_clock::now() < deadline)
            host->pollKey();
        ASSERT_NE(SDL_GetKeyboardFocus(), nullptr) << "the window did not get the focus";
    }

    std::unique_ptr<XvfbServer> x;
    std::unique_ptr<Host> host;
    Screen screen;
};

std::string shown(const std::vector<KeyText>& keys) {
    std::string text;
    for (const KeyText& key : keys) {
        text += " [";
        for (std::size_t i = 0; i < key.size(); ++i)
            text += (i ? " " : "") + std::to_string(static_cast<unsigned char>(key[i]));
        text += "]";
    }
    return text;
}

TEST_F(KeyboardLayouts, PhysicalKeysGiveTheLayoutsCharacters) {
    for (const LayoutCase& c : layoutCases()) {
        startOn(c.layout, c.variant);
        if (HasFatalFailure()) return;
        press(c.chords);
        press({{{}, {kTab}}});
        const std::vector<KeyText> keys = keysBeforeTab();
        EXPECT_EQ(keys, c.keys) << c.layout << " " << c.variant << ": " << c.what << "\n  got" << shown(keys)
                                << "\n want" << shown(c.keys);
        host->restoreTextMode();
        host.reset();
    }
}

// Undo and redo by the letters' names on each layout (Z and Y where the
// layout puts them), by their US places where it has no Latin letters: R,
// then Ctrl+Z, Ctrl+Y, Ctrl+Z and Ctrl+Shift+Z type the step back and forth.
TEST_F(KeyboardLayouts, UndoAndRedoKeysWorkOnEveryLayout) {
    setenv("GLOWMARQUINT_KEEPING", "off", 1);
    struct UndoCase {
        const char* layout;
        const char* variant;
        unsigned z;
        unsigned y;
    };
    const UndoCase cases[] = {
        {"us", "", kZ, kY},           {"us", "intl", kZ, kY}, {"de", "", kY, kZ},
        {"de", "nodeadkeys", kY, kZ}, {"fr", "", kW, kY},     {"gb", "", kZ, kY},
        {"ch", "", kY, kZ},           {"ru", "", kZ, kY},     {"gr", "", kZ, kY},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.variant);
        startOn(c.layout, c.variant);
        if (HasFatalFailure()) return;
        test::EditorStandIn editor;
        host->handleBoard(editor.handling());
        press({{{}, {kR}},
               {{kLeftCtrl}, {c.z}},
               {{kLeftCtrl}, {c.y}},
               {{kLeftCtrl}, {c.z}},
               {{kLeftCtrl, kLeftShift}, {c.z}},
               {{}, {kTab}}});
        std::vector<KeyText> keys;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            KeyText key = host->pollKey();
            if (key == characterKey(9)) break;
            editor.take(key);
            if (!key.empty()) keys.push_back(key);
        }
        EXPECT_EQ(keys, (std::vector<KeyText>{"r", "L", "R", "L", "R"})) << "got" << shown(keys);
        EXPECT_EQ(editor.viewed.board.at(1, 1).glyph, 33);
        host->restoreTextMode();
        host.reset();
    }
}

}  // namespace
}  // namespace glow
