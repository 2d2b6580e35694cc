/*
 * Turns pad buttons and axis travel into key texts through the legend table. An axis end is first
 * mapped to the button it stands for, so sticks and triggers give the same texts as buttons.
 * PadAxisKeys keeps a held flag per pad and axis end, and a key comes out only when an end goes
 * from let go to pressed.
 */
#include "platform/keyboard/game_pad.h"

namespace glow {
namespace {

constexpr float kPressedAt = 0.5f;
constexpr float kReleasedBelow = 0.25f;

struct AxisEnds {
    KeyText negative;
    KeyText positive;
};

// The left stick moves like the D-pad.
AxisEnds axisEnds(PadAxis axis) {
    switch (axis) {
        case PadAxis::leftStickX:
            return {keyTextOfPadButton(PadButton::dpadLeft), keyTextOfPadButton(PadButton::dpadRight)};
        case PadAxis::leftStickY:
            return {keyTextOfPadButton(PadButton::dpadUp), keyTextOfPadButton(PadButton::dpadDown)};
        case PadAxis::leftTrigger: return {{}, keyTextOfPadButton(PadButton::leftTrigger)};
        case PadAxis::rightTrigger: return {{}, keyTextOfPadButton(PadButton::rightTrigger)};
    }
    return {};
}

}  // namespace

KeyText keyTextOfPadButton(PadButton button) {
    for (const PadLegendRow& row : kPadLegend) {
        if (row.button == button) return row.keyText();
    }
    return {};
}

std::optional<KeyText> PadAxisKeys::move(int pad, PadAxis axis, float travel) {
    const AxisEnds ends = axisEnds(axis);
    std::optional<KeyText> pressed;
    for (int end = 0; end < 2; ++end) {
        const KeyText& key = end == 0 ? ends.negative : ends.positive;
        if (key.empty()) continue;
        const float towardsEnd = end == 0 ? -travel : travel;
        // Each axis has two slots: leftStickY is 1, so its up end is 2 and its down end 3. A slot
        // looked up for the first time starts as not held.
        bool& held = held_[{pad, static_cast<int>(axis) * 2 + end}];
        if (!held && towardsEnd >= kPressedAt) {
            held = true;
            pressed = key;
        } else if (held && towardsEnd < kReleasedBelow) {
            held = false;
        }
    }
    return pressed;
}

void PadAxisKeys::forget(int pad) {
    std::erase_if(held_, [&](const auto& entry) { return entry.first.first == pad; });
}

}  // namespace glow
