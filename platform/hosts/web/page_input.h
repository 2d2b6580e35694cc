#pragma once

// The page's input events turned into key texts and host actions. Works on
// the events' fields alone (no browser call), so it runs in native tests.
//
// Supports: the Gamepad API's standard mapping (buttons by index, the left
// stick and the triggers), the on-screen pad, which presses the same buttons.

#include <optional>
#include <vector>

#include "platform/game_pad.h"
#include "platform/keys.h"

namespace glow {

// What an input asks of the host: a key text for the queue, or something
// the page itself does.
struct PageInput {
    enum class Kind { key, toggleFullScreen, saveScreen };
    Kind kind = Kind::key;
    KeyText key;

    static PageInput keyText(KeyText text) { return {Kind::key, std::move(text)}; }
    bool operator==(const PageInput&) const = default;
};

// The Gamepad API's standard mapping: button 0 is A, 1 B, 2 X, 3 Y, 4 and 5
// the shoulders, 6 and 7 the triggers, 8 Back, 9 Start, 12 to 15 the D-pad.
PadButton padButtonOfStandardIndex(int index);
// The trigger of a standard button index (6, 7), if it is one.
std::optional<PadAxis> triggerOfStandardIndex(int index);

// A press of a standard button as a key text. A trigger pressed as a button
// (the on-screen pad's - and +) gives the key of its full travel.
KeyText keyTextOfStandardButton(int index);

}  // namespace glow
