/*
 * Builds key texts, whose length tells a character from an extended key, and holds the rules for
 * upper case and for the scan codes that reach the program.
 */
#include "platform/keys.h"

#include <cctype>

namespace glow {

KeyText characterKey(std::uint8_t code) { return KeyText(1, static_cast<char>(code)); }

KeyText extendedKey(std::uint8_t scanCode) {
    // Both bytes are set by length, as the leading NUL would end a C string.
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
    // The gaps matter: 4Ah, 4Ch and 4Eh (the keypad's minus, 5 and plus) are left out, and so is
    // everything above 8Ch, such as Ctrl+Up at 8Dh.
    return code == scan::kCtrl2 || code == scan::kShiftTab || (code >= 0x10 && code <= 0x19) ||
           (code >= 0x1e && code <= 0x26) || (code >= 0x2c && code <= 0x32) ||
           (code >= 0x3b && code <= 0x44) || (code >= 0x47 && code <= 0x49) || code == scan::kLeft ||
           code == scan::kRight || (code >= 0x4f && code <= 0x8c);
}

std::uint8_t altLetterScanCode(char letter) {
    // Scan codes of A..Z on the PC keyboard's letter rows.
    static constexpr std::uint8_t kLetterScanCodes[26] = {
        0x1e, 0x30, 0x2e, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1f, 0x14, 0x16, 0x2f, 0x11, 0x2d, 0x15, 0x2c};
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    if (upper < 'A' || upper > 'Z') return 0;
    return kLetterScanCodes[upper - 'A'];
}

}  // namespace glow
