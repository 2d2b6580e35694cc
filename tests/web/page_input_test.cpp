/*
 * Checks how browser input becomes the program's keys: key events through KeyboardTranslator into
 * an InputQueue, gamepad buttons and triggers into KeyText. The key tables go through expectKeys,
 * which compares what was queued and whether keyDown took the event or left it to the browser. The
 * Alt code test instead keeps one translator through a run of presses and releases, because digits
 * gather there until Alt goes up. The trigger test likewise relies on state that PadAxisKeys
 * carries from move to move.
 */
#include "platform/hosts/web/page_input.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/queued_entries.h"

namespace glow {
namespace {

// A key press with these modifiers: S Shift, C Ctrl, A Alt, G AltGr, M Meta, R repeat.
KeyboardEventFields press(std::string_view key, std::string_view code, std::string_view modifiers = "") {
    KeyboardEventFields event;
    event.key = key;
    event.code = code;
    event.shift = modifiers.find('S') != std::string_view::npos;
    event.ctrl = modifiers.find('C') != std::string_view::npos;
    event.alt = modifiers.find('A') != std::string_view::npos;
    event.altGraph = modifiers.find('G') != std::string_view::npos;
    event.meta = modifiers.find('M') != std::string_view::npos;
    event.repeat = modifiers.find('R') != std::string_view::npos;
    return event;
}

using Entry = QueuedEntry;
Entry ext(std::uint8_t scanCode) { return extendedKey(scanCode); }
Entry chr(std::uint8_t code) { return characterKey(code); }
const Entry kSave = HostAction::saveScreen;
const Entry kFullScreen = HostAction::toggleFullscreen;
const Entry kUndo = HostAction::undo;
const Entry kRedo = HostAction::redo;

// An empty list with taken true is a key that is swallowed without effect, such as Pause; taken
// false leaves the event to the browser.
struct KeyCase {
    const char* what;
    KeyboardEventFields event;
    std::vector<Entry> expected;
    bool taken = true;
};

void expectKeys(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        // A new translator and queue for each case, so that a held Alt or a begun character code
        // cannot leak into the next one.
        KeyboardTranslator translator;
        InputQueue queue;
        EXPECT_EQ(translator.keyDown(c.event, queue), c.taken) << c.what;
        EXPECT_EQ(drain(queue), c.expected) << c.what;
    }
}

// The typed character wins over the key's place where it can: u umlaut, U+00FC, gives 0x81
// although its key is the US [. Greek and Cyrillic letters fall back to the US character of the
// key, with Shift applied, even alpha, which code page 437 has at 0xe0. The numero sign on Digit3
// with Shift thus gives '#'. The euro sign with AltGr gets no such fallback: it is taken and gives
// nothing.
TEST(KeyboardEvents, CharactersComeFromTheLayoutInCodePage437) {
    expectKeys({
        {"US r", press("r", "KeyR"), {chr('r')}},
        {"US Shift+R", press("R", "KeyR", "S"), {chr('R')}},
        {"US +", press("+", "Equal", "S"), {chr('+')}},
        {"German +, a key of its own", press("+", "BracketRight"), {chr('+')}},
        {"German -", press("-", "Slash"), {chr('-')}},
        {"German z on the US y", press("z", "KeyY"), {chr('z')}},
        {"German u umlaut", press("\xc3\xbc", "BracketLeft"), {chr(0x81)}},
        {"German sharp s", press("\xc3\x9f", "Minus"), {chr(0xe1)}},
        {"French e acute", press("\xc3\xa9", "Digit2"), {chr(0x82)}},
        {"Greek alpha: the US a at its place, as for the other letters",
         press("\xce\xb1", "KeyA"),
         {chr('a')}},
        {"Russian ka: the US r at its place", press("\xd0\xba", "KeyR"), {chr('r')}},
        {"Russian Ka with Shift", press("\xd0\x9a", "KeyR", "S"), {chr('R')}},
        {"Russian on the US 1 with Shift", press("\xe2\x84\x96", "Digit3", "S"), {chr('#')}},
        {"AltGr types its character (Windows: Ctrl and Alt)", press("@", "KeyQ", "CAG"), {chr('@')}},
        {"AltGr's euro sign is not in the code page", press("\xe2\x82\xac", "KeyE", "G"), {}},
        {"Space", press(" ", "Space"), {chr(' ')}},
        {"a dead key stays the browser's, which composes", press("Dead", "BracketLeft"), {}, false},
        {"an input method's key", press("Process", "KeyA"), {}, false},
        {"a key with Meta is the browser's", press("r", "KeyR", "CM"), {}, false},
        {"media keys", press("AudioVolumeUp", "AudioVolumeUp"), {}, false},
    });
}

// A modifier can change the code, as Enter gives 13 and Ctrl+Enter 10, or leave it, as Shift+right
// is plain right. Modifiers pressed alone and Pause are taken but queue nothing. Alt+Escape is
// queued all the same, as extended 0x01.
TEST(KeyboardEvents, NamedKeysGiveThePcCodesWithShiftCtrlAndAlt) {
    expectKeys({
        {"Escape", press("Escape", "Escape"), {chr(27)}},
        {"Alt+Escape: a code the program is not given", press("Escape", "Escape", "A"), {ext(0x01)}},
        {"Backspace", press("Backspace", "Backspace"), {chr(8)}},
        {"Ctrl+Backspace", press("Backspace", "Backspace", "C"), {chr(127)}},
        {"Tab", press("Tab", "Tab"), {chr(9)}},
        {"Shift+Tab", press("Tab", "Tab", "S"), {ext(scan::kShiftTab)}},
        {"Enter", press("Enter", "Enter"), {chr(13)}},
        {"Ctrl+Enter", press("Enter", "Enter", "C"), {chr(10)}},
        {"up", press("ArrowUp", "ArrowUp"), {ext(scan::kUp)}},
        {"Shift+right", press("ArrowRight", "ArrowRight", "S"), {ext(scan::kRight)}},
        {"Ctrl+left", press("ArrowLeft", "ArrowLeft", "C"), {ext(scan::kCtrlLeft)}},
        {"Alt+up", press("ArrowUp", "ArrowUp", "A"), {ext(0x98)}},
        {"Ctrl+Home", press("Home", "Home", "C"), {ext(scan::kCtrlHome)}},
        {"Delete", press("Delete", "Delete"), {ext(scan::kDel)}},
        {"F1", press("F1", "F1"), {ext(scan::kF1)}},
        {"Shift+F1", press("F1", "F1", "S"), {ext(scan::kShiftF1)}},
        {"Ctrl+F10", press("F10", "F10", "C"), {ext(0x67)}},
        {"Alt+F4", press("F4", "F4", "A"), {ext(0x6b)}},
        {"F11", press("F11", "F11"), {ext(scan::kF11)}},
        {"Alt+F12", press("F12", "F12", "A"), {ext(scan::kAltF12)}},
        {"Ctrl+PrtSc", press("PrintScreen", "PrintScreen", "C"), {ext(scan::kCtrlPrtSc)}},
        {"Pause gives nothing", press("Pause", "Pause"), {}},
        {"Shift alone", press("Shift", "ShiftLeft", "S"), {}},
        {"Alt alone", press("Alt", "AltLeft", "A"), {}},
        {"AltGr alone", press("AltGraph", "AltRight", "G"), {}},
    });
}

// The browser's key already has NumLock and Shift worked in, so Numpad8 is '8' or up by the key
// alone, and Shift must not turn it round a second time. With Ctrl the digit is no longer typed:
// Ctrl+8 gives extended 0x8d even with NumLock on.
TEST(KeyboardEvents, TheKeypadTypesOrMovesAsTheBrowserSays) {
    expectKeys({
        {"NumLock on: 8", press("8", "Numpad8"), {chr('8')}},
        {"NumLock off: up, as the grey key", press("ArrowUp", "Numpad8"), {ext(scan::kUp)}},
        {"NumLock on with Shift: up", press("ArrowUp", "Numpad8", "S"), {ext(scan::kUp)}},
        {"NumLock off with Shift: 8", press("8", "Numpad8", "S"), {chr('8')}},
        {"the layout's decimal comma", press(",", "NumpadDecimal"), {chr(',')}},
        {"NumLock off: Del", press("Delete", "NumpadDecimal"), {ext(scan::kDel)}},
        {"5 without NumLock", press("Clear", "Numpad5"), {ext(0x4c)}},
        {"Ctrl+8 with NumLock", press("8", "Numpad8", "C"), {ext(0x8d)}},
        {"+", press("+", "NumpadAdd"), {chr('+')}},
        {"Enter", press("Enter", "NumpadEnter"), {chr(13)}},
    });
}

// Ctrl with a letter gives the letter's low five bits: 'a' is 0x61 and gives 1, 'x' is 0x78 and
// gives 24; likewise '[' is 0x5b and gives 27. The zoom keys are not taken, so that the browser
// still acts on them. A comma on KeyM does not count as M, whereas a Cyrillic letter on KeyA
// counts as A and & on Digit1 as 1.
TEST(KeyboardEvents, CtrlAndAltWithTypingKeysGoByTheKeysPlace) {
    expectKeys({
        {"Ctrl+a", press("a", "KeyA", "C"), {chr(1)}},
        {"Ctrl+X on a German layout", press("x", "KeyX", "C"), {chr(24)}},
        {"Ctrl with a Cyrillic letter: its US letter", press("\xd1\x84", "KeyA", "C"), {chr(1)}},
        {"Ctrl+2", press("2", "Digit2", "C"), {ext(scan::kCtrl2)}},
        {"Ctrl+[ and the German u umlaut there", press("\xc3\xbc", "BracketLeft", "C"), {chr(27)}},
        {"Ctrl+Space", press(" ", "Space", "C"), {chr(' ')}},
        {"Ctrl+= gives nothing on the PC: the browser's zoom", press("=", "Equal", "C"), {}, false},
        {"Ctrl+- is the browser's zoom too", press("-", "Minus", "C"), {}, false},
        {"Ctrl+- on a German layout", press("-", "Slash", "C"), {}, false},
        {"Ctrl+Shift+= (Ctrl++)", press("+", "Equal", "CS"), {}, false},
        {"Ctrl+0", press("0", "Digit0", "C"), {}, false},
        {"Ctrl with the keypad's +", press("+", "NumpadAdd", "C"), {}, false},
        {"Ctrl with the keypad's -", press("-", "NumpadSubtract", "C"), {}, false},
        {"Ctrl+Alt+- is no zoom", press("-", "Minus", "CA"), {ext(0x82)}},
        {"Alt+x", press("x", "KeyX", "A"), {ext(0x2d)}},
        {"Alt+1", press("1", "Digit1", "A"), {ext(scan::kAlt1)}},
        {"Option+a on a Mac types a ring", press("\xc3\xa5", "KeyA", "A"), {ext(0x1e)}},
        {"Ctrl+comma on AZERTY's M key gives nothing", press(",", "KeyM", "C"), {}, false},
        {"Alt+comma on AZERTY's M key gives nothing", press(",", "KeyM", "A"), {}, false},
        {"Alt+& on AZERTY's 1 key: Alt+1", press("&", "Digit1", "A"), {ext(scan::kAlt1)}},
    });
}

// Undo and redo go by the letter typed, so z on KeyY undoes, while a Cyrillic letter on KeyS falls
// back to the place and saves. A repeated Ctrl+S or Ctrl+Z is taken but queues nothing; otherwise
// holding Ctrl+Z would run back through many steps. Alt added to Ctrl+S gives extended 0x1f
// instead of a save.
TEST(KeyboardEvents, HostActionsOncePerPress) {
    expectKeys({
        {"Ctrl+S saves", press("s", "KeyS", "C"), {kSave}},
        {"Ctrl+Shift+S too", press("S", "KeyS", "CS"), {kSave}},
        {"Ctrl+S on a Russian layout", press("\xd1\x8b", "KeyS", "C"), {kSave}},
        {"Ctrl+S held: once", press("s", "KeyS", "CR"), {}},
        {"PrtSc saves", press("PrintScreen", "PrintScreen"), {kSave}},
        {"Alt+Enter: full screen", press("Enter", "Enter", "A"), {kFullScreen}},
        {"Alt+Enter on the keypad", press("Enter", "NumpadEnter", "A"), {kFullScreen}},
        {"Ctrl+Alt+S is no save", press("s", "KeyS", "CA"), {ext(0x1f)}},
        {"Ctrl+Z undoes", press("z", "KeyZ", "C"), {kUndo}},
        {"Ctrl+Z on a German layout, by its letter", press("z", "KeyY", "C"), {kUndo}},
        {"Ctrl+Y redoes", press("y", "KeyY", "C"), {kRedo}},
        {"Ctrl+Shift+Z on a German layout redoes", press("Z", "KeyY", "CS"), {kRedo}},
        {"Ctrl+Z held: once", press("z", "KeyZ", "CR"), {}},
        {"Ctrl+P opens the pickers", press("p", "KeyP", "C"), {Entry{HostAction::openPickers}}},
        {"Ctrl+D says the board in words", press("d", "KeyD", "C"), {Entry{HostAction::toggleBoardInWords}}},
        {"a held key repeats", press("r", "KeyR", "R"), {chr('r')}},
    });
}

TEST(KeyboardEvents, AltWithKeypadDigitsTypesACharacterCodeWhenAltGoesUp) {
    // One translator and queue serve the steps below, so each step has to leave the queue empty
    // and no digits pending for the next.
    KeyboardTranslator translator;
    InputQueue out;
    const auto typeCode = [&](std::initializer_list<char> digits) {
        EXPECT_TRUE(translator.keyDown(press("Alt", "AltLeft", "A"), out));
        for (char digit : digits) {
            // The digit has to be read from the code: the key says ArrowUp for whichever digit is
            // pressed.
            const std::string code = std::string("Numpad") + digit;
            EXPECT_TRUE(translator.keyDown(press("ArrowUp", code, "A"), out));
        }
    };
    typeCode({'2', '2', '8'});
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(translator.keyUp(press("Alt", "AltLeft"), out));
    EXPECT_EQ(drain(out), std::vector<Entry>{chr(228)});

    // 300 - 256 = 44, a comma.
    typeCode({'3', '0', '0'});  // beyond 255: modulo 256
    translator.keyUp(press("Alt", "AltLeft"), out);
    EXPECT_EQ(drain(out), std::vector<Entry>{chr(44)});

    // The 65 would give 'A' at the release, had the lost focus not dropped it.
    typeCode({'6', '5'});
    translator.focusLost();
    translator.keyUp(press("Alt", "AltLeft"), out);
    typeCode({'0'});
    translator.keyUp(press("Alt", "AltLeft"), out);
    EXPECT_TRUE(out.empty()) << "a code cut off by the lost focus, and code 0, give nothing";

    // Alt+x drops the 65 and queues its own code; the release of Alt must then add nothing.
    typeCode({'6', '5'});
    translator.keyDown(press("x", "KeyX", "A"), out);
    translator.keyUp(press("Alt", "AltLeft"), out);
    EXPECT_EQ(drain(out), std::vector<Entry>{ext(0x2d)}) << "another key ends the code";

    // Alt is pressed again before the 5, with no release between, and the 6 has to stay. Had the
    // two repeats counted, the digits would be 6665, which is 9 modulo 256, not 65.
    typeCode({'6'});
    EXPECT_TRUE(translator.keyDown(press("ArrowRight", "Numpad6", "AR"), out));
    EXPECT_TRUE(translator.keyDown(press("ArrowRight", "Numpad6", "AR"), out));
    typeCode({'5'});
    translator.keyUp(press("Alt", "AltLeft"), out);
    EXPECT_EQ(drain(out), std::vector<Entry>{chr('A')}) << "a held digit counts once";

    // No Alt press comes first here: digits with the Alt flag set start the code by themselves,
    // and the release of Alt ends it though Ctrl is still down.
    EXPECT_TRUE(translator.keyDown(press("ArrowRight", "Numpad6", "CA"), out));
    EXPECT_TRUE(translator.keyDown(press("Clear", "Numpad5", "CA"), out));
    translator.keyUp(press("Alt", "AltLeft", "C"), out);
    EXPECT_EQ(drain(out), std::vector<Entry>{chr('A')}) << "Ctrl+Alt with digits enters a code too";
}

TEST(StandardPadButtons, PressTheLegendsKeys) {
    struct Case {
        int index;
        KeyText expected;
    };
    // An empty text is a button without a key. Indices below 0 or far past the last button give it
    // too, rather than being an error.
    const Case cases[] = {
        {0, "A"},
        {1, "B"},
        {2, "X"},
        {3, extendedKey(scan::kF1)},
        {4, "L"},
        {5, "R"},
        {6, "-"},  // the triggers, pressed all the way
        {7, "+"},
        {8, " "},
        {9, characterKey(27)},
        {10, ""},
        {11, ""},
        {12, extendedKey(scan::kUp)},
        {13, extendedKey(scan::kDown)},
        {14, extendedKey(scan::kLeft)},
        {15, extendedKey(scan::kRight)},
        {16, ""},
        {-1, ""},
        {99, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyTextOfStandardButton(c.index), c.expected) << "button " << c.index;
}

TEST(StandardPadButtons, TriggersAreAxesThatPressAtHalfTravel) {
    PadAxisKeys axes;
    const auto trigger = triggerOfStandardIndex(7);
    ASSERT_TRUE(trigger);
    EXPECT_FALSE(axes.move(0, *trigger, 0.4f));
    EXPECT_EQ(axes.move(0, *trigger, 0.6f), KeyText("+"));
    // Two thresholds keep a trigger resting near the middle from pressing again and again: 0.6
    // presses, 0.3 is still held, so 0.9 is no new press; 0.1 lets go and 1.0 presses anew.
    EXPECT_FALSE(axes.move(0, *trigger, 0.3f)) << "held until below a quarter";
    EXPECT_FALSE(axes.move(0, *trigger, 0.9f));
    EXPECT_FALSE(axes.move(0, *trigger, 0.1f));
    EXPECT_EQ(axes.move(0, *trigger, 1.0f), KeyText("+"));
    EXPECT_FALSE(triggerOfStandardIndex(0));
}

}  // namespace
}  // namespace glow
