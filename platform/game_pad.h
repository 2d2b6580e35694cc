#pragma once

// What a game pad's buttons and sticks press, for every host that reads one:
// the keys of the title screen's legend on a standard pad's layout. The
// on-screen pad of touch screens presses the same legend buttons.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "platform/keys.h"

namespace glow {

// The buttons of a standard pad (the Xbox layout's names).
enum class PadButton {
    a,
    b,
    x,
    y,
    back,
    start,
    leftShoulder,
    rightShoulder,
    dpadUp,
    dpadDown,
    dpadLeft,
    dpadRight,
    other,  // sticks pressed in, guide...: nothing
};

// The axes that press keys. A stick's travel runs from -1 (left, up) to 1
// (right, down); a trigger's from 0 to 1.
enum class PadAxis { leftStickX, leftStickY, leftTrigger, rightTrigger };

// The key text of a pad button; empty for buttons without one.
KeyText keyTextOfPadButton(PadButton button);

// The key an axis presses at its full travel towards 1: right, down, a
// trigger pulled all the way.
KeyText keyTextOfFullTravel(PadAxis axis);

// Turns the travel of sticks and triggers into key presses: an axis end
// counts as pressed beyond half its travel and as let go below a quarter, so
// that a resting stick that wobbles gives no keys. Pads are told apart by a
// number of the host's choosing.
class PadAxisKeys {
public:
    // The key pressed by this movement, if an end of the axis was pressed.
    std::optional<KeyText> move(int pad, PadAxis axis, float travel);
    // Forgets what a pad that went away held.
    void forget(int pad);

private:
    std::map<std::pair<int, int>, bool> held_;  // by pad and axis end
};

}  // namespace glow
