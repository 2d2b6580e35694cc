/*
 * Maps a pad's buttons straight to key texts, and the movement of its axes to presses by way of a
 * remembered held state. axisEnds gives each axis a key for either end, which both
 * PadAxisKeys::move and keyTextOfFullTravel read. Only move and forget touch the held state.
 */
#include "platform/game_pad.h"

#include "platform/pc_keyboard.h"

namespace glow {
namespace {

constexpr float kPressedAt = 0.5f;
constexpr float kReleasedBelow = 0.25f;

struct AxisEnds {
    KeyText negative;
    KeyText positive;
};

AxisEnds axisEnds(PadAxis axis) {
    switch (axis) {
        case PadAxis::leftStickX: return {extendedKey(scan::kLeft), extendedKey(scan::kRight)};
        case PadAxis::leftStickY: return {extendedKey(scan::kUp), extendedKey(scan::kDown)};
        // A trigger has no negative end; move skips the empty key.
        case PadAxis::leftTrigger: return {{}, "-"};
        case PadAxis::rightTrigger: return {{}, "+"};
    }
    return {};
}

}  // namespace

KeyText keyTextOfPadButton(PadButton button) {
    switch (button) {
        case PadButton::dpadUp: return extendedKey(scan::kUp);
        case PadButton::dpadDown: return extendedKey(scan::kDown);
        case PadButton::dpadLeft: return extendedKey(scan::kLeft);
        case PadButton::dpadRight: return extendedKey(scan::kRight);
        case PadButton::a: return "A";
        case PadButton::b: return "B";
        case PadButton::x: return "X";
        case PadButton::y: return extendedKey(scan::kF1);  // matches no command
        case PadButton::leftShoulder: return "L";
        case PadButton::rightShoulder: return "R";
        case PadButton::start: return pcKeyText(PcKey::escape, {});
        case PadButton::back: return characterKey(' ');
        case PadButton::other: return {};
    }
    return {};
}

KeyText keyTextOfFullTravel(PadAxis axis) { return axisEnds(axis).positive; }

std::optional<KeyText> PadAxisKeys::move(int pad, PadAxis axis, float travel) {
    const AxisEnds ends = axisEnds(axis);
    std::optional<KeyText> pressed;
    for (int end = 0; end < 2; ++end) {
        const KeyText& key = end == 0 ? ends.negative : ends.positive;
        if (key.empty()) continue;
        const float towardsEnd = end == 0 ? -travel : travel;
        // Each axis has two numbers, one for each end: leftStickY, 1, has 2 for up and 3 for down.
        // An end not seen before starts as not held.
        bool& held = held_[{pad, static_cast<int>(axis) * 2 + end}];
        // Travel of 0.6 presses once, 0.3 still holds, 0.2 lets go. A jump from -1 to 1 lets go of
        // one end and presses the other in the same call.
        if (!held && towardsEnd >= kPressedAt) {
            held = true;
            pressed = key;
        } else if (held && towardsEnd < kReleasedBelow) {
            held = false;
        }
    }
    return pressed;
}

// Otherwise an end held when the pad went away would stay held, and the first push on a pad given
// the same number would press nothing.
void PadAxisKeys::forget(int pad) {
    std::erase_if(held_, [&](const auto& entry) { return entry.first.first == pad; });
}

}  // namespace glow
