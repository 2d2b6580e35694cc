#pragma once

// The terminal's mouse reports as pointer events: which button did what,
// on which terminal cell, with which modifiers held.

#include <optional>

#include "platform/hosts/terminal/key_decoder.h"

namespace glow {

enum class PointerButton { none, left, middle, right, wheelUp, wheelDown, wheelLeft, wheelRight, other };
enum class PointerAction { press, release, motion };

struct PointerEvent {
    PointerButton button = PointerButton::none;  // none: a motion with no button held
    PointerAction action = PointerAction::press;
    int column = 1;  // the terminal cell, from 1
    int row = 1;
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
    bool operator==(const PointerEvent&) const = default;
};

// A terminal cell's size in pixels.
struct CellPixels {
    int width = 0;
    int height = 0;
};

// The event of an SGR mouse report. `pixels` is the cell's size where the
// terminal reports pixels (SGR-pixels, mode 1016), nothing where it reports
// cells.
PointerEvent pointerEventOf(const MouseReport& report, std::optional<CellPixels> pixels = std::nullopt);

}  // namespace glow
