#include "platform/hosts/web/page_input.h"

namespace glow {

PadButton padButtonOfStandardIndex(int index) {
    switch (index) {
        case 0: return PadButton::a;
        case 1: return PadButton::b;
        case 2: return PadButton::x;
        case 3: return PadButton::y;
        case 4: return PadButton::leftShoulder;
        case 5: return PadButton::rightShoulder;
        case 8: return PadButton::back;
        case 9: return PadButton::start;
        case 12: return PadButton::dpadUp;
        case 13: return PadButton::dpadDown;
        case 14: return PadButton::dpadLeft;
        case 15: return PadButton::dpadRight;
        default: return PadButton::other;
    }
}

std::optional<PadAxis> triggerOfStandardIndex(int index) {
    if (index == 6) return PadAxis::leftTrigger;
    if (index == 7) return PadAxis::rightTrigger;
    return std::nullopt;
}

KeyText keyTextOfStandardButton(int index) {
    if (const auto trigger = triggerOfStandardIndex(index)) {
        PadAxisKeys fullPress;
        return fullPress.move(0, *trigger, 1.0f).value_or(KeyText());
    }
    return keyTextOfPadButton(padButtonOfStandardIndex(index));
}

}  // namespace glow
