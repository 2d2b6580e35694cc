/*
 * Finds what a US keyboard types at a key's place and uses it to keep keys working on other
 * layouts. usKeyAt looks the place up in one table, by USB usage or by browser code name, and
 * UsKey::character applies Shift and Caps Lock. That character goes into codeOfTypedKey for plain
 * typing, while the unshifted one goes into commandCharacterOfKey for Ctrl and Alt. A character of
 * 0 means that the place types nothing.
 */
#include "platform/keyboard/us_layout.h"

#include <cctype>
#include <string_view>

#include "platform/text/codepage437.h"

namespace glow {
namespace {

// The typing keys of a US keyboard by their places.
struct UsKeyPlace {
    std::string_view code;
    std::uint16_t usbUsage;
    UsKey key;
};

// clang-format off
constexpr UsKeyPlace kUsKeys[] = {
    {"KeyA", 0x04, {'a', 'A'}}, {"KeyB", 0x05, {'b', 'B'}}, {"KeyC", 0x06, {'c', 'C'}}, {"KeyD", 0x07, {'d', 'D'}},
    {"KeyE", 0x08, {'e', 'E'}}, {"KeyF", 0x09, {'f', 'F'}}, {"KeyG", 0x0a, {'g', 'G'}}, {"KeyH", 0x0b, {'h', 'H'}},
    {"KeyI", 0x0c, {'i', 'I'}}, {"KeyJ", 0x0d, {'j', 'J'}}, {"KeyK", 0x0e, {'k', 'K'}}, {"KeyL", 0x0f, {'l', 'L'}},
    {"KeyM", 0x10, {'m', 'M'}}, {"KeyN", 0x11, {'n', 'N'}}, {"KeyO", 0x12, {'o', 'O'}}, {"KeyP", 0x13, {'p', 'P'}},
    {"KeyQ", 0x14, {'q', 'Q'}}, {"KeyR", 0x15, {'r', 'R'}}, {"KeyS", 0x16, {'s', 'S'}}, {"KeyT", 0x17, {'t', 'T'}},
    {"KeyU", 0x18, {'u', 'U'}}, {"KeyV", 0x19, {'v', 'V'}}, {"KeyW", 0x1a, {'w', 'W'}}, {"KeyX", 0x1b, {'x', 'X'}},
    {"KeyY", 0x1c, {'y', 'Y'}}, {"KeyZ", 0x1d, {'z', 'Z'}},
    {"Digit1", 0x1e, {'1', '!'}}, {"Digit2", 0x1f, {'2', '@'}}, {"Digit3", 0x20, {'3', '#'}},
    {"Digit4", 0x21, {'4', '$'}}, {"Digit5", 0x22, {'5', '%'}}, {"Digit6", 0x23, {'6', '^'}},
    {"Digit7", 0x24, {'7', '&'}}, {"Digit8", 0x25, {'8', '*'}}, {"Digit9", 0x26, {'9', '('}},
    {"Digit0", 0x27, {'0', ')'}},
    {"Space", 0x2c, {' ', ' '}},          {"Minus", 0x2d, {'-', '_'}},      {"Equal", 0x2e, {'=', '+'}},
    {"BracketLeft", 0x2f, {'[', '{'}},    {"BracketRight", 0x30, {']', '}'}}, {"Backslash", 0x31, {'\\', '|'}},
    {"Semicolon", 0x33, {';', ':'}},      {"Quote", 0x34, {'\'', '"'}},    {"Backquote", 0x35, {'`', '~'}},
    {"Comma", 0x36, {',', '<'}},          {"Period", 0x37, {'.', '>'}},     {"Slash", 0x38, {'/', '?'}},
};
// clang-format on

}  // namespace

char UsKey::character(bool shift, bool capsLock) const {
    const bool letter = alone >= 'a' && alone <= 'z';
    // Shift undoes Caps Lock on letters: with both on, KeyA gives 'a'. Caps Lock alone leaves
    // Digit1 at '1'.
    return (letter ? shift != capsLock : shift) ? shifted : alone;
}

UsKey usKeyAt(std::uint16_t usbUsage) {
    // The ISO key beside Enter and the one left of Z sit where a US keyboard
    // has its backslash.
    if (usbUsage == 0x32 || usbUsage == 0x64) usbUsage = 0x31;
    for (const UsKeyPlace& place : kUsKeys) {
        if (place.usbUsage == usbUsage) return place.key;
    }
    return {};
}

UsKey usKeyAt(std::string_view keyboardEventCode) {
    // Only the key left of Z needs this; browsers already name the ISO key beside Enter
    // "Backslash".
    if (keyboardEventCode == "IntlBackslash") keyboardEventCode = "Backslash";
    for (const UsKeyPlace& place : kUsKeys) {
        if (place.code == keyboardEventCode) return place.key;
    }
    return {};
}

namespace {

// Whether a Greek, Cyrillic or Armenian letter is a capital; nullopt for
// characters of scripts without case (and all others).
std::optional<bool> isCapital(char32_t c) {
    const auto between = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    if (c == 0x0386 || between(0x0388, 0x03ab)) return true;  // Greek
    if (between(0x03ac, 0x03ce)) return false;
    if (between(0x0400, 0x042f)) return true;  // Cyrillic
    if (between(0x0430, 0x045f)) return false;
    // In these ranges capital and small letters alternate, the capital first at an even code:
    // 0490h is a capital, 0491h its small letter.
    if (between(0x0460, 0x0481) || between(0x048a, 0x04bf) || between(0x04d0, 0x052f)) return c % 2 == 0;
    // Here the pairs start at an odd code instead: 04C1h is a capital, 04C2h its small letter.
    if (between(0x04c1, 0x04ce)) return c % 2 == 1;
    if (between(0x0531, 0x0556)) return true;  // Armenian
    if (between(0x0561, 0x0587)) return false;
    return std::nullopt;
}

}  // namespace

std::optional<std::uint8_t> codeOfTypedKey(char32_t character, char usCharacter) {
    const bool greek = character >= 0x0370 && character <= 0x03ff;
    const std::optional<std::uint8_t> code = codeOfTypedCharacter(character);
    // A Greek letter goes on even if the code page has it, so α on the US A key gives 'a'. Without
    // a US character the code page's answer stands, which may be nothing.
    if ((code && !greek) || usCharacter == 0) return code;
    // The letter's case as typed, whatever the host made of Shift and Caps
    // Lock.
    if (const auto capital = isCapital(character);
        capital && std::isalpha(static_cast<unsigned char>(usCharacter)))
        usCharacter = static_cast<char>(*capital ? std::toupper(usCharacter) : std::tolower(usCharacter));
    return static_cast<std::uint8_t>(usCharacter);
}

char commandCharacterOfKey(std::optional<char32_t> typed, char usCharacter) {
    // The typed Latin letter outranks the place: a German Z, on the US Y key, counts as 'z'.
    if (typed && *typed >= 'a' && *typed <= 'z') return static_cast<char>(*typed);
    if (typed && *typed >= 'A' && *typed <= 'Z') return static_cast<char>(*typed - 'A' + 'a');
    const bool letterPlace = usCharacter >= 'a' && usCharacter <= 'z';
    // A letter's place that types nothing gives 0 as well. From 80h up the typed character is not
    // ASCII, so the US letter is used. `usCharacter` must be the unshifted one, or letter places
    // go unrecognised.
    if (letterPlace && (!typed || *typed < 0x80)) return 0;
    return usCharacter;
}

}  // namespace glow
