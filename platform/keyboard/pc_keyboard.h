#pragma once

// The PC keyboard's table: the key texts that its keys give alone and with
// Shift, Ctrl and Alt, for every host that sees keys by their place.

#include <cstddef>
#include <cstdint>

#include "platform/keyboard/keys.h"

namespace glow {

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

}  // namespace glow
