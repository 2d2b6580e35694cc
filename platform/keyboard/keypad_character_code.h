#pragma once

// Alt + keypad digits: the PC's way of typing any character code.

#include <cstdint>
#include <optional>

#include "platform/keyboard/pc_keyboard.h"

namespace glow {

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

}  // namespace glow
