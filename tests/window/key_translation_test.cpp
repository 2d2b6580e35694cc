/*
 * Checks how keyboard, text, window and controller events from SDL become key texts and host
 * actions. The events are built by hand, so no window, keyboard or controller is needed. Two table
 * tests call the lookup functions directly, where one press or button has one answer. The stream
 * tests instead send a list of events through one KeyTranslator into an InputQueue, because there
 * the answer depends on earlier and later events: the text after a press, an Alt code being
 * entered, a stick still held over. Those results are compared as printed strings, so order and
 * number of entries count as much as their values.
 */
#include "platform/hosts/window/key_translation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/queued_entries.h"

namespace glow {
namespace {

// Shift, Ctrl and Alt stand for the left-hand keys in these tables. The bits can be combined with
// |, as in kCtrl | kAlt.
constexpr std::uint16_t kNone = KMOD_NONE;
constexpr std::uint16_t kShift = KMOD_LSHIFT;
constexpr std::uint16_t kCtrl = KMOD_LCTRL;
constexpr std::uint16_t kAlt = KMOD_LALT;
// Kept apart from kAlt because the same press can go two ways. Right Alt with Q followed by the
// text "q" is Alt+Q (0x10), but followed by "@" it is AltGr and types the @.
constexpr std::uint16_t kRightAlt = KMOD_RALT;
// A lock state, not a held key, so it can be set on any event. Keypad 8 gives the digit with it
// and cursor up without it, and Shift reverses both.
constexpr std::uint16_t kNumLock = KMOD_NUM;

// Base of down() and up(). The event is filled in as SDL would report it; nothing here reaches
// SDL's own event queue or its keyboard state.
SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers) {
    SDL_Event event{};
    event.type = type;
    // type lies at the start of every member of the SDL_Event union, so this writes the same
    // storage as the line before and the two must agree.
    event.key.type = type;
    // Derived from the type so that a press and its state cannot contradict each other. Any type
    // other than SDL_KEYDOWN counts as a release.
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = modifiers;
    return event;
}
// The modifiers are what this one event reports; nothing carries over from an earlier press. A
// test that holds Alt has to pass kAlt with each key pressed under it, even after a press of the
// Alt key itself.
SDL_Event down(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers = kNone) {
    return keyEvent(SDL_KEYDOWN, scancode, keycode, modifiers);
}
// On a release the modifiers say what is still held afterwards. Letting go of the last Alt
// therefore passes kNone, which completes an entered code, while kAlt with the release of the
// right Alt means that the left one is still down and the code has to wait.
SDL_Event up(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers = kNone) {
    return keyEvent(SDL_KEYUP, scancode, keycode, modifiers);
}
// Takes a copy, so a press can be wrapped in place: repeated(down(...)). The flag alone does not
// decide the result: a marked press straight after the same key's press is a held key, but after
// another key's press it counts as a new one.
SDL_Event repeated(SDL_Event event) {
    event.key.repeat = 1;
    return event;
}
SDL_Event windowEvent(SDL_WindowEventID which) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    // SDL stores the window event's number in a single byte, hence the cast from the enum.
    event.window.event = static_cast<Uint8>(which);
    return event;
}
// Stands for the text SDL sends after a press, or without one when an input method types. The
// bytes are passed on unchecked, so malformed UTF-8 can be tested too.
SDL_Event text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // SDL's text field is a fixed array. strncpy fills the rest of the given length with zeros,
    // which ends any shorter text; a text longer than that would be cut, possibly within a
    // character, so keep test strings to a few bytes.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}
// The controller number is the instance id that SDL gives a connected device, the same kind of
// number that axis() and controllerRemoved() use. Tests with a single controller can leave it at
// 1.
SDL_Event button(SDL_GameControllerButton which, SDL_JoystickID controller = 1) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERBUTTONDOWN;
    event.cbutton.which = controller;
    event.cbutton.button = static_cast<Uint8>(which);
    event.cbutton.state = SDL_PRESSED;
    return event;
}
SDL_Event axis(SDL_GameControllerAxis which, int value, SDL_JoystickID controller = 1) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = controller;
    event.caxis.axis = static_cast<Uint8>(which);
    // SDL axis values are 16 bits wide, from -32768 to 32767. The parameter is an int for
    // convenience, so keep to that range or the cast changes the number.
    event.caxis.value = static_cast<Sint16>(value);
    return event;
}
SDL_Event controllerRemoved(SDL_JoystickID controller) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERDEVICEREMOVED;
    // In a removal event SDL gives the instance id here, so this number matches the one in the
    // controller's axis and button events.
    event.cdevice.which = controller;
    return event;
}

// What a batch of events queues, in order.
std::vector<QueuedEntry> translate(std::initializer_list<SDL_Event> events) {
    // A new translator and queue for each call, so that a half-entered Alt code, a held key or a
    // pushed stick in one case cannot affect the next.
    KeyTranslator translator;
    InputQueue queue;
    for (const SDL_Event& event : events)
        translator.feed(event, queue);
    // Some events are only settled by what follows them in the batch. After an Alt code, the
    // release of Alt gives the character if the batch ends there, but nothing if a loss of focus
    // follows. Right Alt with 1 becomes the Alt code only because no text comes. This call says
    // that nothing more follows, so it has to come after the last feed and before the queue is
    // drained.
    translator.finishBatch(queue);
    return drain(queue);
}

// Turns plain key texts into queue entries for the expected side. Cases that also expect a host
// action list their entries directly instead, since this takes key texts only.
std::vector<QueuedEntry> keys(std::initializer_list<KeyText> texts) { return {texts.begin(), texts.end()}; }

// Declared as QueuedEntry, not HostAction, so that they compare directly with entries from the
// queue and can stand beside key texts in one expected list.
const QueuedEntry kSave = HostAction::saveScreen;
const QueuedEntry kFullScreen = HostAction::toggleFullscreen;
const QueuedEntry kBringBack = HostAction::bringBackBoard;

// Writes the entries as text so that a failed comparison can be read. A saved screen followed by
// the key A becomes "[save][65]". The stream tests compare only these strings, so a further host
// action needs its own line here to be told apart from nothing.
std::string shown(const std::vector<QueuedEntry>& entries) {
    std::string out;
    for (const QueuedEntry& entry : entries) {
        if (entry == kFullScreen) out += "[fullscreen]";
        if (entry == kSave) out += "[save]";
        if (entry == kBringBack) out += "[bring back]";
        // A null pointer means that the entry holds a host action, which the lines above have
        // already written.
        const auto* key = std::get_if<KeyText>(&entry);
        if (key == nullptr) continue;
        // The brackets are written even around an empty key text, so one that was queued by
        // mistake shows as "[]" and fails a case that expects no entry.
        out += "[";
        // Bytes are shown as decimal numbers with spaces between them. The cast to unsigned char
        // matters above 127: where char is signed, 233 would otherwise print as -23.
        for (std::size_t i = 0; i < key->size(); ++i)
            out += (i ? " " : "") + std::to_string(static_cast<unsigned char>((*key)[i]));
        out += "]";
    }
    return out;
}

// No value means that the press gives no key itself and is left to the text input. That differs
// from kNothing, which is a value, though an empty one: the press has been dealt with and gives no
// key.
constexpr auto kTyped = std::nullopt;
const KeyText kNothing;

// Each row is a single press looked up without any state, so rows can be added or moved freely.
// What a press means together with its text is tested in EventStreams.
TEST(KeyPresses, GiveThePcKeyboardsTexts) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        // The scancode is the key's place and the keycode is what the layout puts there; they
        // differ in the layout rows at the end. The keycode wins when it is a plain character:
        // place Y with 'z' and Ctrl gives 26. For a Cyrillic letter the place decides: 0x0444 at
        // place A gives 1.
        SDL_Keycode keycode;
        std::uint16_t modifiers;
        // Optional because there are three outcomes: a key text, an empty one (kNothing) and none
        // at all (kTyped).
        std::optional<KeyText> expected;
    };
    // The codes run in steps of one within a group, which helps when checking a row. Ctrl with a
    // letter gives its place in the alphabet, so C is 3 and Z is 26. F1 to F10 run from 0x3b to
    // 0x44, but F11 starts a new run at 0x85. With Alt the top row counts 0 as the tenth key: 0x78
    // for 1, then 0x78 + 9 = 0x81 for 0, and 0x82 and 0x83 for - and =.
    const Case cases[] = {
        // Characters come from the text input; the control characters do not.
        {"a", SDL_SCANCODE_A, 'a', kNone, kTyped},
        {"Shift+=", SDL_SCANCODE_EQUALS, '=', kShift, kTyped},
        {"Space", SDL_SCANCODE_SPACE, ' ', kNone, kTyped},
        {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kNone, characterKey(27)},
        {"Ctrl+Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kCtrl, characterKey(27)},
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kNone, characterKey(13)},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kNone, characterKey(13)},
        {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kCtrl, characterKey(10)},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kNone, characterKey(8)},
        {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kCtrl, characterKey(127)},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, kNone, characterKey(9)},
        {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, kShift, extendedKey(scan::kShiftTab)},
        {"Ctrl+A", SDL_SCANCODE_A, 'a', kCtrl, characterKey(1)},
        {"Ctrl+C", SDL_SCANCODE_C, 'c', kCtrl, characterKey(3)},
        {"Ctrl+Shift+Z", SDL_SCANCODE_Z, 'z', kCtrl | kShift, characterKey(26)},
        {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, '[', kCtrl, characterKey(27)},
        {"Ctrl+\\", SDL_SCANCODE_BACKSLASH, '\\', kCtrl, characterKey(28)},
        {"Ctrl+]", SDL_SCANCODE_RIGHTBRACKET, ']', kCtrl, characterKey(29)},
        {"Ctrl+6", SDL_SCANCODE_6, '6', kCtrl, characterKey(30)},
        {"Ctrl+-", SDL_SCANCODE_MINUS, '-', kCtrl, characterKey(31)},
        {"Ctrl+2", SDL_SCANCODE_2, '2', kCtrl, extendedKey(scan::kCtrl2)},
        {"Ctrl+Space", SDL_SCANCODE_SPACE, ' ', kCtrl, characterKey(32)},
        {"Alt+Space", SDL_SCANCODE_SPACE, ' ', kAlt, characterKey(32)},
        // Function keys alone and with Shift, Ctrl and Alt.
        {"F1", SDL_SCANCODE_F1, SDLK_F1, kNone, extendedKey(0x3b)},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, kNone, extendedKey(0x44)},
        {"F11", SDL_SCANCODE_F11, SDLK_F11, kNone, extendedKey(0x85)},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, kNone, extendedKey(0x86)},
        {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, kShift, extendedKey(0x54)},
        {"Shift+F12", SDL_SCANCODE_F12, SDLK_F12, kShift, extendedKey(0x88)},
        {"Ctrl+F1", SDL_SCANCODE_F1, SDLK_F1, kCtrl, extendedKey(0x5e)},
        {"Ctrl+F11", SDL_SCANCODE_F11, SDLK_F11, kCtrl, extendedKey(0x89)},
        {"Alt+F1", SDL_SCANCODE_F1, SDLK_F1, kAlt, extendedKey(0x68)},
        {"Alt+F10", SDL_SCANCODE_F10, SDLK_F10, kAlt, extendedKey(0x71)},
        {"Alt+F12", SDL_SCANCODE_F12, SDLK_F12, kAlt, extendedKey(0x8c)},
        {"Ctrl+Alt+F1 ranks Alt first", SDL_SCANCODE_F1, SDLK_F1, kCtrl | kAlt, extendedKey(0x68)},
        {"F13", SDL_SCANCODE_F13, SDLK_F13, kNone, kTyped},
        // Alt with letters and the top row.
        {"Alt+Q", SDL_SCANCODE_Q, 'q', kAlt, extendedKey(0x10)},
        {"Alt+P", SDL_SCANCODE_P, 'p', kAlt, extendedKey(0x19)},
        {"Alt+A", SDL_SCANCODE_A, 'a', kAlt, extendedKey(0x1e)},
        {"Alt+L", SDL_SCANCODE_L, 'l', kAlt, extendedKey(0x26)},
        {"Alt+Z", SDL_SCANCODE_Z, 'z', kAlt, extendedKey(0x2c)},
        {"Alt+M", SDL_SCANCODE_M, 'm', kAlt, extendedKey(0x32)},
        {"Alt+Shift+X", SDL_SCANCODE_X, 'x', kAlt | kShift, extendedKey(0x2d)},
        {"Ctrl+Alt+A ranks Alt first", SDL_SCANCODE_A, 'a', kCtrl | kAlt, extendedKey(0x1e)},
        {"Alt+1", SDL_SCANCODE_1, '1', kAlt, extendedKey(0x78)},
        {"Alt+0", SDL_SCANCODE_0, '0', kAlt, extendedKey(0x81)},
        {"Alt+-", SDL_SCANCODE_MINUS, '-', kAlt, extendedKey(0x82)},
        {"Alt+=", SDL_SCANCODE_EQUALS, '=', kAlt, extendedKey(0x83)},
        // Cursor keys, grey and on the keypad with NumLock off.
        {"Up", SDL_SCANCODE_UP, SDLK_UP, kNone, extendedKey(scan::kUp)},
        {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, kNone, extendedKey(scan::kDown)},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kNone, extendedKey(scan::kLeft)},
        {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kNone, extendedKey(scan::kRight)},
        {"Shift+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kShift, extendedKey(scan::kRight)},
        {"Home", SDL_SCANCODE_HOME, SDLK_HOME, kNone, extendedKey(scan::kHome)},
        {"End", SDL_SCANCODE_END, SDLK_END, kNone, extendedKey(scan::kEnd)},
        {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kNone, extendedKey(scan::kPgUp)},
        {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kNone, extendedKey(scan::kPgDn)},
        {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, kNone, extendedKey(scan::kIns)},
        {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, kNone, extendedKey(scan::kDel)},
        {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kCtrl, extendedKey(scan::kCtrlLeft)},
        {"Ctrl+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kCtrl, extendedKey(scan::kCtrlRight)},
        {"Ctrl+End", SDL_SCANCODE_END, SDLK_END, kCtrl, extendedKey(scan::kCtrlEnd)},
        {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kCtrl, extendedKey(scan::kCtrlPgDn)},
        {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, kCtrl, extendedKey(scan::kCtrlHome)},
        {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kCtrl, extendedKey(scan::kCtrlPgUp)},
        {"Ctrl+PrtSc", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, kCtrl, extendedKey(scan::kCtrlPrtSc)},
        {"keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, kNone, extendedKey(scan::kUp)},
        {"keypad 0", SDL_SCANCODE_KP_0, SDLK_KP_0, kNone, extendedKey(scan::kIns)},
        {"keypad .", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNone, extendedKey(scan::kDel)},
        {"Ctrl+keypad 4", SDL_SCANCODE_KP_4, SDLK_KP_4, kCtrl | kNumLock, extendedKey(scan::kCtrlLeft)},
        // NumLock on: digits; Shift turns them back into cursor keys.
        {"NumLock keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, kNumLock, characterKey('8')},
        {"NumLock keypad 0", SDL_SCANCODE_KP_0, SDLK_KP_0, kNumLock, characterKey('0')},
        {"NumLock keypad .", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNumLock, characterKey('.')},
        {"NumLock Shift+keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, kNumLock | kShift, extendedKey(scan::kUp)},
        {"Shift+keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, kShift, characterKey('8')},
        {"keypad +", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, kNone, characterKey('+')},
        {"keypad -", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, kNumLock, characterKey('-')},
        {"keypad *", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, kNone, characterKey('*')},
        {"keypad /", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, kNone, characterKey('/')},
        // Keys the PC gives codes for that the program is not given (the
        // platform drops them).
        {"Alt+Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kAlt, extendedKey(0x01)},
        {"Alt+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kAlt, extendedKey(0x0e)},
        {"Alt+Up", SDL_SCANCODE_UP, SDLK_UP, kAlt, extendedKey(0x98)},
        {"Alt+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kAlt, extendedKey(0x9b)},
        {"Ctrl+Up", SDL_SCANCODE_UP, SDLK_UP, kCtrl, extendedKey(0x8d)},
        {"Ctrl+Down", SDL_SCANCODE_DOWN, SDLK_DOWN, kCtrl, extendedKey(0x91)},
        {"Ctrl+Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, kCtrl, extendedKey(0x92)},
        {"keypad 5", SDL_SCANCODE_KP_5, SDLK_KP_5, kNone, extendedKey(0x4c)},
        {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kAlt, extendedKey(0xa6)},
        {"Ctrl+Tab", SDL_SCANCODE_TAB, SDLK_TAB, kCtrl, extendedKey(0x94)},
        {"Alt+Tab", SDL_SCANCODE_TAB, SDLK_TAB, kAlt, extendedKey(0xa5)},
        {"Ctrl+keypad +", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, kCtrl, extendedKey(0x90)},
        {"Alt+keypad *", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, kAlt, extendedKey(0x37)},
        // Keys that give nothing at all.
        {"Alt+keypad 5", SDL_SCANCODE_KP_5, SDLK_KP_5, kAlt | kNumLock, kNothing},
        {"Ctrl+Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kCtrl, kNothing},
        {"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kNone, kNothing},
        {"Alt+PrtSc", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, kAlt, kNothing},
        {"Alt+;", SDL_SCANCODE_SEMICOLON, ';', kAlt, kNothing},
        {"Ctrl+1", SDL_SCANCODE_1, '1', kCtrl, kNothing},
        {"Ctrl+;", SDL_SCANCODE_SEMICOLON, ';', kCtrl, kNothing},
        {"Caps Lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, kNone, kNothing},
        {"Left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kShift, kNothing},
        // Letters by the layout: the German Z sits where the US layout has Y;
        // Cyrillic layouts keep the key's US letter; AZERTY has A at Q.
        {"Ctrl+Z on German", SDL_SCANCODE_Y, 'z', kCtrl, characterKey(26)},
        {"Ctrl+Cyrillic ef", SDL_SCANCODE_A, 0x0444, kCtrl, characterKey(1)},
        {"Alt+A on AZERTY", SDL_SCANCODE_Q, 'a', kAlt, extendedKey(0x1e)},
        {"Ctrl+comma on AZERTY's M key", SDL_SCANCODE_M, ',', kCtrl, kNothing},
    };
    for (const Case& c : cases) {
        // Comparing the optionals keeps no value and an empty text apart, so a row that confuses
        // kTyped with kNothing fails. EXPECT lets the remaining rows run, and the name tells which
        // one failed.
        EXPECT_EQ(keyTextOfPress(c.scancode, c.keycode, c.modifiers), c.expected) << c.name;
    }
}

// Buttons have no text input behind them, so the lookup returns a plain key text, and buttons
// without a use, such as the guide button, give an empty one.
TEST(ControllerButtons, PressTheLegendsKeys) {
    struct Case {
        SDL_GameControllerButton button;
        KeyText expected;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, extendedKey(scan::kUp)},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, extendedKey(scan::kDown)},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, extendedKey(scan::kLeft)},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, extendedKey(scan::kRight)},
        {SDL_CONTROLLER_BUTTON_A, "A"},
        {SDL_CONTROLLER_BUTTON_B, "B"},
        {SDL_CONTROLLER_BUTTON_X, "X"},
        {SDL_CONTROLLER_BUTTON_Y, extendedKey(scan::kF1)},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "L"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "R"},
        {SDL_CONTROLLER_BUTTON_START, characterKey(27)},
        {SDL_CONTROLLER_BUTTON_BACK, " "},
        {SDL_CONTROLLER_BUTTON_GUIDE, kNothing},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, kNothing},
    };
    for (const Case& c : cases) {
        // The number is narrowed to a byte because that is how SDL's button events carry it. SDL's
        // own name for the button labels a failure.
        EXPECT_EQ(keyTextOfControllerButton(static_cast<std::uint8_t>(c.button)), c.expected)
            << SDL_GameControllerGetStringForButton(c.button);
    }
}

// Covers what a single press cannot show: text that must not be typed a second time, text that
// changes what its press meant, codes entered over several keys, and repeats.
TEST(EventStreams, GiveEachKeyOnce) {
    struct Case {
        const char* name;
        // Filled in while the table is being built, so all the streams are translated before the
        // first comparison. A crash during translation therefore comes before any case name can be
        // printed.
        std::vector<QueuedEntry> got;
        // What a text adds depends on the press before it. After Alt+A or a NumLock keypad digit
        // the press has already given the key, so the text is dropped. After a plain letter, a
        // dead key or a modifier the text is the only source of the key.
        std::vector<QueuedEntry> expected;
    };
    // Alt codes are read as decimal digits: 2, 3, 3 gives 233, and 3, 2, 1 gives 321, which modulo
    // 256 is 65, the letter A. After 6, F1, 5 only the 5 is left, since F1 discards what came
    // before it. Typed characters are expected as their code page 437 numbers, such as 130 for an
    // accented e, and those the page lacks, such as the euro sign, give no entry.
    const Case cases[] = {
        {"a typed letter comes from its text", translate({down(SDL_SCANCODE_A, 'a'), text("a")}),
         keys({"a"})},
        {"Shift+= types +", translate({down(SDL_SCANCODE_EQUALS, '=', kShift), text("+")}), keys({"+"})},
        {"a held key repeats",
         translate({down(SDL_SCANCODE_R, 'r'), text("r"), down(SDL_SCANCODE_R, 'r'), text("r"),
                    down(SDL_SCANCODE_R, 'r'), text("r"), up(SDL_SCANCODE_R, 'r')}),
         keys({"r", "r", "r"})},
        {"the text sent with Alt+A is not typed", translate({down(SDL_SCANCODE_A, 'a', kAlt), text("a")}),
         keys({extendedKey(0x1e)})},
        {"the text of a NumLock keypad digit is not typed twice",
         translate({down(SDL_SCANCODE_KP_1, SDLK_KP_1, kNumLock), text("1")}), keys({"1"})},
        {"a dead key and a letter type one accented letter",
         translate(
             {down(SDL_SCANCODE_APOSTROPHE, SDLK_UNKNOWN), down(SDL_SCANCODE_E, 'e'), text("\xc3\xa9")}),
         keys({characterKey(130)})},
        {"text without a key press (an input method) is typed", translate({text("\xc3\xa4")}),
         keys({characterKey(132)})},
        {"text after a modifier press is typed",
         translate({down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kShift), text("\xc3\x84")}),
         keys({characterKey(142)})},
        {"characters outside code page 437 give nothing",
         translate({text("a\xe2\x82\xac"
                         "b")}),
         keys({"a", "b"})},
        {"malformed UTF-8 is skipped",
         translate({text("\xff"
                         "a\xc3")}),
         keys({"a"})},
        {"an overlong form is no character",
         translate({text("\xc0\xa1"
                         "b")}),
         keys({"b"})},
        {"AltGr+Q types @ on a German layout",
         translate({down(SDL_SCANCODE_RALT, SDLK_RALT, kRightAlt), down(SDL_SCANCODE_Q, 'q', kRightAlt),
                    text("@")}),
         keys({"@"})},
        {"AltGr+E types the euro sign, which gives nothing",
         translate({down(SDL_SCANCODE_E, 'e', kRightAlt), text("\xe2\x82\xac")}),
         {}},
        {"AltGr as Windows sends it (Ctrl and right Alt)",
         translate({down(SDL_SCANCODE_MINUS, 0xdf, kCtrl | kRightAlt), text("\\")}), keys({"\\"})},
        {"AltGr as mode switch", translate({down(SDL_SCANCODE_Q, 'q', KMOD_MODE), text("@")}), keys({"@"})},
        {"the right Alt of a US layout is Alt", translate({down(SDL_SCANCODE_Q, 'q', kRightAlt), text("q")}),
         keys({extendedKey(0x10)})},
        {"right Alt with a key that sends no text",
         translate({down(SDL_SCANCODE_1, '1', kRightAlt), down(SDL_SCANCODE_F1, SDLK_F1, kRightAlt)}),
         keys({extendedKey(0x78), extendedKey(0x68)})},
        {"Alt with keypad digits enters a code when Alt goes up",
         translate({down(SDL_SCANCODE_LALT, SDLK_LALT, kAlt), down(SDL_SCANCODE_KP_2, SDLK_KP_2, kAlt),
                    down(SDL_SCANCODE_KP_3, SDLK_KP_3, kAlt | kNumLock), text("3"),
                    down(SDL_SCANCODE_KP_3, SDLK_KP_3, kAlt), up(SDL_SCANCODE_LALT, SDLK_LALT, kNone)}),
         keys({characterKey(233)})},
        {"the entered code counts modulo 256",
         translate({down(SDL_SCANCODE_KP_3, SDLK_KP_3, kAlt), down(SDL_SCANCODE_KP_2, SDLK_KP_2, kAlt),
                    down(SDL_SCANCODE_KP_1, SDLK_KP_1, kAlt), up(SDL_SCANCODE_RALT, SDLK_RALT, kNone)}),
         keys({"A"})},
        {"an entered code 0 gives nothing",
         translate({down(SDL_SCANCODE_KP_0, SDLK_KP_0, kAlt), up(SDL_SCANCODE_LALT, SDLK_LALT, kNone)}),
         {}},
        {"the code waits while the other Alt is still down",
         translate({down(SDL_SCANCODE_KP_6, SDLK_KP_6, kAlt), down(SDL_SCANCODE_KP_5, SDLK_KP_5, kAlt),
                    up(SDL_SCANCODE_RALT, SDLK_RALT, kAlt)}),
         {}},
        {"another key forgets the code",
         translate({down(SDL_SCANCODE_KP_6, SDLK_KP_6, kAlt), down(SDL_SCANCODE_F1, SDLK_F1, kAlt),
                    down(SDL_SCANCODE_KP_5, SDLK_KP_5, kAlt), up(SDL_SCANCODE_LALT, SDLK_LALT, kNone)}),
         keys({extendedKey(0x68), characterKey(5)})},
        {"Alt+Enter toggles full screen and gives no key",
         translate({down(SDL_SCANCODE_RETURN, SDLK_RETURN, kAlt),
                    down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kAlt)}),
         {kFullScreen, kFullScreen}},
        {"PrtSc saves the screen and gives no key",
         translate({down(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN),
                    down(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, kShift)}),
         {kSave, kSave}},
        {"a code whose Alt release SDL makes up when the focus goes is dropped",
         translate({down(SDL_SCANCODE_KP_8, SDLK_KP_8, kAlt), down(SDL_SCANCODE_KP_2, SDLK_KP_2, kAlt),
                    up(SDL_SCANCODE_KP_2, SDLK_KP_2, kAlt), up(SDL_SCANCODE_LALT, SDLK_LALT, kNone),
                    windowEvent(SDL_WINDOWEVENT_EXPOSED), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}),
         {}},
        {"a code comes before the key typed after it",
         translate({down(SDL_SCANCODE_KP_6, SDLK_KP_6, kAlt), down(SDL_SCANCODE_KP_5, SDLK_KP_5, kAlt),
                    up(SDL_SCANCODE_LALT, SDLK_LALT, kNone), down(SDL_SCANCODE_X, 'x'), text("x")}),
         keys({"A", "x"})},
        {"Ctrl+S saves the screen and gives no key, on any layout",
         translate({down(SDL_SCANCODE_S, 's', kCtrl), down(SDL_SCANCODE_S, 's', kCtrl | kShift),
                    down(SDL_SCANCODE_S, 0x044b, kCtrl), down(SDL_SCANCODE_SEMICOLON, 's', kCtrl)}),
         {kSave, kSave, kSave, kSave}},
        {"Ctrl+Alt+S is a key; Ctrl where Dvorak has O brings back a board",
         translate({down(SDL_SCANCODE_S, 's', kCtrl | kAlt), down(SDL_SCANCODE_S, 'o', kCtrl)}),
         {extendedKey(0x1f), kBringBack}},
        {"held host keys act once",
         translate({down(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN),
                    repeated(down(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN)),
                    down(SDL_SCANCODE_S, 's', kCtrl), repeated(down(SDL_SCANCODE_S, 's', kCtrl)),
                    repeated(down(SDL_SCANCODE_S, 's', kCtrl)), down(SDL_SCANCODE_RETURN, SDLK_RETURN, kAlt),
                    repeated(down(SDL_SCANCODE_RETURN, SDLK_RETURN, kAlt))}),
         {kSave, kSave, kFullScreen}},
        {"a press SDL calls a repeat after another key's press is a press (a release it missed)",
         translate({down(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN), down(SDL_SCANCODE_R, 'r'), text("r"),
                    repeated(down(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN))}),
         {kSave, KeyText("r"), kSave}},
        {"a held keypad digit under Alt counts once",
         translate({down(SDL_SCANCODE_KP_6, SDLK_KP_6, kAlt),
                    repeated(down(SDL_SCANCODE_KP_6, SDLK_KP_6, kAlt)),
                    down(SDL_SCANCODE_KP_5, SDLK_KP_5, kAlt), up(SDL_SCANCODE_LALT, SDLK_LALT, kNone)}),
         keys({"A"})},
        {"Cyrillic and Greek letters type the key's US letter, Shift and Caps Lock as there",
         translate({down(SDL_SCANCODE_R, 0x043a), text("\xd0\xba"), down(SDL_SCANCODE_R, 0x043a, kShift),
                    text("\xd0\x9a"), down(SDL_SCANCODE_R, 0x043a, KMOD_CAPS), text("\xd0\x9a"),
                    down(SDL_SCANCODE_A, 0x03b1), text("\xce\xb1"), down(SDL_SCANCODE_B, 0x03b2),
                    text("\xce\xb2")}),
         keys({"r", "R", "R", "a", "b"})},
        {"a Cyrillic layout's sign on a digit key types the US character",
         translate({down(SDL_SCANCODE_3, '3', kShift), text("\xe2\x84\x96")}), keys({"#"})},
        {"a letter SDL reports with a stale Ctrl types its text (machine-speed r Ctrl+S r)",
         translate({down(SDL_SCANCODE_R, 'r'), text("r"), down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, kCtrl),
                    down(SDL_SCANCODE_S, 's', kCtrl), repeated(down(SDL_SCANCODE_R, 'r', kCtrl)), text("r"),
                    repeated(down(SDL_SCANCODE_S, 's', kCtrl)), text("s"),
                    down(SDL_SCANCODE_R, 'R', kCtrl | kShift), text("R")}),
         {KeyText("r"), kSave, KeyText("r"), KeyText("s"), KeyText("R")}},
        {"Ctrl keys whose text Ctrl leaves as it is keep their Ctrl meaning",
         translate({down(SDL_SCANCODE_MINUS, '-', kCtrl), text("-"), down(SDL_SCANCODE_1, '1', kCtrl),
                    text("1"), down(SDL_SCANCODE_A, 0x0444, kCtrl), text("\xd1\x84"),
                    down(SDL_SCANCODE_C, 'c', kCtrl)}),
         keys({characterKey(31), characterKey(1), characterKey(3)})},
        {"Ctrl+Break gives nothing, Alt+Escape its code that the platform drops",
         translate(
             {down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, kCtrl), down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kAlt)}),
         keys({extendedKey(0x01)})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.got), shown(c.expected)) << c.name;
}

// A stick or trigger acts like a key that is pressed once and must be let go before it presses
// again. Letting go takes a smaller deflection than pressing: 17000 is enough to press, yet
// falling back to 10000 does not release. Without that gap a stick trembling around one limit
// would press again and again.
TEST(EventStreams, SticksAndTriggersPressOnceUntilLetGo) {
    // One translator sees the whole list, so each line depends on those before it. The second Left
    // needs the return to 0 ahead of it. The jump from -20000 to 32767 gives Right without passing
    // through the middle, since the two directions are separate presses.
    const auto got = translate({
        axis(SDL_CONTROLLER_AXIS_LEFTX, -20000),  // Left
        axis(SDL_CONTROLLER_AXIS_LEFTX, -32768),
        axis(SDL_CONTROLLER_AXIS_LEFTX, -10000),  // not yet let go
        axis(SDL_CONTROLLER_AXIS_LEFTX, -20000),
        axis(SDL_CONTROLLER_AXIS_LEFTX, 0),
        axis(SDL_CONTROLLER_AXIS_LEFTX, -20000),  // Left again
        axis(SDL_CONTROLLER_AXIS_LEFTX, 32767),   // Right
        axis(SDL_CONTROLLER_AXIS_LEFTY, -17000),  // Up
        axis(SDL_CONTROLLER_AXIS_LEFTY, 17000),   // Down
        axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767),
        axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000),  // -
        axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767),
        axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000),  // +
        button(SDL_CONTROLLER_BUTTON_A),
    });
    // Fourteen events give eight keys. The further movements of a stick or trigger already pushed,
    // the return to the middle and the right stick add nothing.
    const auto expected = keys({extendedKey(scan::kLeft), extendedKey(scan::kLeft), extendedKey(scan::kRight),
                                extendedKey(scan::kUp), extendedKey(scan::kDown), "-", "+", "A"});
    EXPECT_EQ(shown(got), shown(expected));
}

// The held state belongs to a controller's number together with its axis, and removing a
// controller must clear that controller's state and no other.
TEST(EventStreams, ControllersAreTrackedApartAndForgottenWhenRemoved) {
    // Controller 1 presses Right, then controller 2 does so on its own. After the removal, number
    // 1 starts afresh and presses again, while controller 2, still held at 30000, adds nothing.
    const auto got = translate({
        axis(SDL_CONTROLLER_AXIS_LEFTX, 30000, 1),
        axis(SDL_CONTROLLER_AXIS_LEFTX, 30000, 2),  // the second controller's own Right
        controllerRemoved(1),
        axis(SDL_CONTROLLER_AXIS_LEFTX, 30000, 1),  // a new controller with the old number
        axis(SDL_CONTROLLER_AXIS_LEFTX, 30000, 2),
    });
    const KeyText right = extendedKey(scan::kRight);
    // The count is the test. Two keys would mean that the controllers share their state or that
    // the removal was ignored; four would mean that removing one controller also cleared the
    // other.
    EXPECT_EQ(shown(got), shown(keys({right, right, right})));
}

}  // namespace
}  // namespace glow
