/*
 * Turns one mouse report into a pointer event: the button code is taken apart bit by bit, and the
 * position becomes a cell counted from 1, whether it came in pixels or in cells.
 */
#include "platform/hosts/terminal/pointer_events.h"

#include <algorithm>

namespace glow {
namespace {

// The bits of a report's button code: the button in the lowest two, with
// 64 the wheel's and 128 the extra buttons' numbers.
constexpr int kButtonBits = 3;
constexpr int kShift = 4;
constexpr int kAlt = 8;
constexpr int kCtrl = 16;
constexpr int kMotion = 32;
constexpr int kWheel = 64;
constexpr int kExtraButtons = 128;

PointerButton buttonOf(int code) {
    // Tested first, since the low two bits of an extra button would otherwise read as a plain one.
    // Code 65 is 64 + 1, the wheel down; 35 is 32 + 3, a motion with no button.
    if ((code & kExtraButtons) != 0) return PointerButton::other;
    constexpr PointerButton kPlain[] = {PointerButton::left, PointerButton::middle, PointerButton::right,
                                        PointerButton::none};
    constexpr PointerButton kWheels[] = {PointerButton::wheelUp, PointerButton::wheelDown,
                                         PointerButton::wheelLeft, PointerButton::wheelRight};
    return ((code & kWheel) != 0 ? kWheels : kPlain)[code & kButtonBits];
}

int cellOf(int position, std::optional<int> pixelsPerCell) {
    if (!pixelsPerCell || *pixelsPerCell <= 0) return std::max(position, 1);
    // Positions count from 1: at 10 pixels a cell, 1 to 10 give cell 1 and 11 gives cell 2.
    return std::max(position - 1, 0) / *pixelsPerCell + 1;
}

}  // namespace

PointerEvent pointerEventOf(const MouseReport& report, std::optional<CellPixels> pixels) {
    PointerEvent event;
    event.button = buttonOf(report.button);
    // A release wins over the motion bit when a report has both.
    event.action = report.released                  ? PointerAction::release
                   : (report.button & kMotion) != 0 ? PointerAction::motion
                                                    : PointerAction::press;
    event.column = cellOf(report.x, pixels ? std::optional(pixels->width) : std::nullopt);
    event.row = cellOf(report.y, pixels ? std::optional(pixels->height) : std::nullopt);
    event.shift = (report.button & kShift) != 0;
    event.alt = (report.button & kAlt) != 0;
    event.ctrl = (report.button & kCtrl) != 0;
    return event;
}

}  // namespace glow
