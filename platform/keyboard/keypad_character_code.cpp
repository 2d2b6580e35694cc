/*
 * Builds a character code digit by digit while Alt is down; altReleased hands it over and clears
 * it for the next.
 */
#include "platform/keyboard/keypad_character_code.h"

namespace glow {

bool KeypadCharacterCode::press(std::optional<PcKey> key, bool alt, bool held) {
    const char character = key ? pcKeyCodes(*key).numLockCharacter : '\0';
    if (!alt || character < '0' || character > '9') {
        drop();
        return false;
    }
    if (!held) {
        // Typing 3, 2, 1 gives 3, then 32, then 321 % 256 = 65.
        code_ = (code_ * 10 + (character - '0')) % 256;
        ++digits_;
    }
    return true;
}

std::optional<std::uint8_t> KeypadCharacterCode::altReleased() {
    const bool typed = digits_ > 0;
    const int code = code_;
    drop();
    if (!typed || code == 0) return std::nullopt;
    return static_cast<std::uint8_t>(code);
}

void KeypadCharacterCode::drop() { code_ = digits_ = 0; }

}  // namespace glow
