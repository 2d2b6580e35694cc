#pragma once

// Other layouts than the PC's own: where a layout types what code page 437
// lacks (Cyrillic, Greek, Hebrew, Arabic letters), or puts letters at other
// places, the key's character on the US layout keeps the editor's letter
// keys, + and - at hand.

#include <cstdint>
#include <optional>
#include <string_view>

namespace glow {

// A typing key of the US layout, found by its place: its characters alone
// and with Shift; both 0 for keys that type nothing there.
struct UsKey {
    char alone = 0;
    char shifted = 0;
    // Letters are capitals when `shift` and `capsLock` differ, the other keys
    // take Shift alone.
    char character(bool shift, bool capsLock = false) const;
};

// The key at a place given as its USB HID usage (SDL's scan codes are these)
// or as its KeyboardEvent.code name in a browser ("KeyR", "Digit1",
// "Minus"...). The ISO keyboard's extra keys (beside Enter, left of Z) are
// the US backslash key.
UsKey usKeyAt(std::uint16_t usbUsage);
UsKey usKeyAt(std::string_view keyboardEventCode);

// The character code of a key press that types `character` on the user's
// layout and `usCharacter` on the US layout (UsKey::character): the code
// page 437 code of `character`, or `usCharacter` where the code page lacks
// it or it is a Greek letter (the code page has a few as symbols: α, β, π),
// the letters of the layouts whose keys would not reach the editor's
// commands; nothing when neither gives one. A letter takes the case of the
// Greek, Cyrillic or Armenian letter typed.
std::optional<std::uint8_t> codeOfTypedKey(char32_t character, char usCharacter);

// The character a typing key stands for with Ctrl or Alt, for ctrlKeyText
// and altKeyText. `typed`: what the key types on the user's layout, if
// anything; `usCharacter`: what it types on the US layout without Shift.
// The Latin letter it types, in lower case; else the US character where the
// layout puts no Latin letter at a letter's place (Cyrillic, Greek) or the
// place holds no letter (the digits, - and = on any layout). 0 where a
// letter's place types another ASCII character (AZERTY's comma on the US
// M): that key stands for no letter.
char commandCharacterOfKey(std::optional<char32_t> typed, char usCharacter);

}  // namespace glow
