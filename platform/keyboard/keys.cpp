/*
 * Builds key texts and tells which ones the program gets.
 */
#include "platform/keyboard/keys.h"

namespace glow {

// Code 0 gives one NUL byte, which is not the empty text of no key.
KeyText characterKey(std::uint8_t code) { return KeyText(1, static_cast<char>(code)); }

KeyText extendedKey(std::uint8_t scanCode) {
    KeyText text(2, '\0');
    text[1] = static_cast<char>(scanCode);
    return text;
}

KeyText toUpper(std::string_view text) {
    KeyText upper(text);
    for (char& byte : upper) {
        if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 0x20);
    }
    return upper;
}

bool isReportedScanCode(std::uint8_t code) {
    // Between the cursor keys 0x4a, 0x4c and 0x4e are left out.
    return code == scan::kCtrl2 || code == scan::kShiftTab || (code >= 0x10 && code <= 0x19) ||
           (code >= 0x1e && code <= 0x26) || (code >= 0x2c && code <= 0x32) ||
           (code >= 0x3b && code <= 0x44) || (code >= 0x47 && code <= 0x49) || code == scan::kLeft ||
           code == scan::kRight || (code >= 0x4f && code <= 0x8c);
}

bool isReportedKey(std::string_view text) {
    // The size test comes first, so text[1] is read only where it exists; empty and one-byte texts
    // count as reported.
    return text.size() != 2 || text[0] != '\0' || isReportedScanCode(static_cast<std::uint8_t>(text[1]));
}

}  // namespace glow
