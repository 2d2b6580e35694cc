#pragma once

// Key texts: empty (no key), one byte (a character code) or two bytes
// (NUL and the scan code of an extended key).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glow {

using KeyText = std::string;

KeyText characterKey(std::uint8_t code);
KeyText extendedKey(std::uint8_t scanCode);

// Every byte from 'a' to 'z' becomes 'A' to 'Z'; all others, the NUL and the
// second byte of an extended key included, are handled the same way.
KeyText toUpper(std::string_view text);

// Whether an extended key with this scan code gives a key text; the others
// are taken from the queue and give none.
bool isReportedScanCode(std::uint8_t scanCode);
// Whether `text` reaches the program: not an extended key the PC keyboard
// does not report (Platform::pollKey takes those without a text).
bool isReportedKey(std::string_view text);

// Scan codes of the extended keys, as the PC keyboard gives them.
namespace scan {
inline constexpr std::uint8_t kCtrl2 = 0x03;
inline constexpr std::uint8_t kShiftTab = 0x0f;
inline constexpr std::uint8_t kF1 = 0x3b;  // F1..F10 are 3Bh..44h
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4b;
inline constexpr std::uint8_t kRight = 0x4d;
inline constexpr std::uint8_t kEnd = 0x4f;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPgDn = 0x51;
inline constexpr std::uint8_t kIns = 0x52;
inline constexpr std::uint8_t kDel = 0x53;
inline constexpr std::uint8_t kShiftF1 = 0x54;  // Shift+F1..F10 are 54h..5Dh
inline constexpr std::uint8_t kCtrlF1 = 0x5e;   // Ctrl+F1..F10 are 5Eh..67h
inline constexpr std::uint8_t kAltF1 = 0x68;    // Alt+F1..F10 are 68h..71h
inline constexpr std::uint8_t kCtrlPrtSc = 0x72;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPgDn = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kAlt1 = 0x78;  // Alt+1..9, 0, -, = are 78h..83h
inline constexpr std::uint8_t kCtrlPgUp = 0x84;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kShiftF12 = 0x88;
inline constexpr std::uint8_t kCtrlF11 = 0x89;
inline constexpr std::uint8_t kCtrlF12 = 0x8a;
inline constexpr std::uint8_t kAltF11 = 0x8b;
inline constexpr std::uint8_t kAltF12 = 0x8c;
}  // namespace scan

// Alt with a letter: the scan code of the letter's key on the PC keyboard,
// or 0 for a byte that is no letter.
std::uint8_t altLetterScanCode(char letter);

// Ctrl or Alt with the key that types `key` on the US layout without Shift
// (a letter in either case, a digit, '-', '=', '[', '\\', ']', ' '...): the
// PC keyboard's key text, empty where it gives none. Ctrl with a letter is
// 1..26, with '[', '\\', ']', '6', '-' 27..31, with '2' the extended code 03h;
// Alt with a letter, a top-row digit, '-' or '=' its extended code. Either
// with Space is a space.
KeyText ctrlKeyText(char key);
KeyText altKeyText(char key);

// The PC keyboard's keys that give control characters or extended codes,
// with what Shift, Ctrl and Alt make of them. The grey cursor keys give the
// same texts as the keypad's; with NumLock on (Shift turning it round) the
// keypad's digits and point type their characters. PrtSc gives a code only
// with Ctrl; Pause (Ctrl+Break too) gives none.
// clang-format off
enum class PcKey : std::uint8_t {
    escape, backspace, tab, enter,
    up, down, left, right, home, end, pageUp, pageDown, insert, del,
    keypad0, keypad1, keypad2, keypad3, keypad4, keypad5, keypad6, keypad7, keypad8, keypad9,
    keypadPoint, keypadSlash, keypadStar, keypadMinus, keypadPlus, keypadEnter,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    printScreen, pause,
};
// clang-format on
inline constexpr std::size_t kPcKeyCount = static_cast<std::size_t>(PcKey::pause) + 1;

// What a key gives: a character code, an extended key's scan code, or
// nothing (Alt with the keypad's 5).
struct PcKeyCode {
    enum class Kind : std::uint8_t { none, character, extended };
    Kind kind = Kind::none;
    std::uint8_t code = 0;
    KeyText text() const;
};

// One key's row of the table.
struct PcKeyCodes {
    PcKey key;
    PcKeyCode alone, shift, ctrl, alt;
    char numLockCharacter;  // the keypad's digits and point, else 0
};
const PcKeyCodes& pcKeyCodes(PcKey key);

struct PcModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool numLock = false;
};

// The key text of `key` pressed with `modifiers`: Alt ranks before Ctrl,
// Ctrl before Shift, as on the PC. May be an extended key the program is
// not given (isReportedKey); hosts pass it on all the same.
KeyText pcKeyText(PcKey key, PcModifiers modifiers);

// F1..F12 by their number, 1..12.
PcKey functionKey(int number);

// Alt held while digits are typed on the keypad enters the character code
// they spell, modulo 256, when the last Alt key goes up. Ctrl may be down
// too; NumLock does not matter.
class KeypadCharacterCode {
public:
    // A press of a key other than a modifier or lock (`key`: its place in the
    // table, if it has one). Returns whether the press is a digit of the
    // code, which then gives nothing else. A held digit counts once however
    // often it repeats; any other key drops the digits typed so far.
    bool press(std::optional<PcKey> key, bool alt, bool held);
    // An Alt key went up and none is down now: the code entered, if digits
    // were typed; code 0 gives nothing.
    std::optional<std::uint8_t> altReleased();
    // The keyboard went to another window: the digits typed so far are lost.
    void drop();

private:
    int code_ = 0;
    int digits_ = 0;
};

// The character a key types on the US layout, by the key's place: its USB
// HID usage (SDL's scan codes are these) or its KeyboardEvent.code name in a
// browser ("KeyR", "Digit1", "Minus"...). Letters are capitals when `shift`
// and `capsLock` differ, the other keys take Shift alone; 0 for keys that
// type nothing there. Hosts fall back to it where the user's layout types a
// character that code page 437 lacks (Cyrillic, Greek, Hebrew, Arabic
// letters), so that the editor's letter keys and + - stay at hand.
char usLayoutCharacter(std::uint16_t usbUsage, bool shift, bool capsLock = false);
char usLayoutCharacter(std::string_view keyboardEventCode, bool shift, bool capsLock = false);

// The character code of a key press that types `character` on the user's
// layout and `usCharacter` on the US layout (usLayoutCharacter): the code
// page 437 code of `character`, or `usCharacter` where the code page lacks
// it or it is a Greek letter (the code page has a few as symbols: α, β, π),
// the letters of the layouts whose keys would not reach the editor's
// commands; nothing when neither gives one. A letter takes the case of the
// Greek, Cyrillic or Armenian letter typed.
std::optional<std::uint8_t> codeOfTypedKey(char32_t character, char usCharacter);

// The character a typing key stands for with Ctrl or Alt, for ctrlKeyText
// and altKeyText. `typed`: what the key types on the user's layout, if
// anything; `usCharacter`: what it types on the US layout without Shift
// (usLayoutCharacter). The Latin letter it types, in lower case; else the US
// character where the layout puts no Latin letter at a letter's place
// (Cyrillic, Greek) or the place holds no letter (the digits, - and = on any
// layout). 0 where a letter's place types another ASCII character (AZERTY's
// comma on the US M): that key stands for no letter.
char commandCharacterOfKey(std::optional<char32_t> typed, char usCharacter);

}  // namespace glow
