// SGR mouse reports as pointer events, in cells and in pixels.

#include <gtest/gtest.h>

#include "platform/hosts/terminal/pointer_events.h"

namespace glow {
namespace {

// Turns mouse reports into pointer events and compares the results, first with positions already
// in cells, then in pixels. The report's number packs the button with flags: 33 is the middle
// button, 1, plus 32 for motion, and 4, 8 and 16 add the modifiers.
TEST(PointerEvents, ButtonActionCellAndModifiersOfAReport) {
    const struct {
        const char* what;
        MouseReport report;
        PointerEvent event;
    } cases[] = {
        {"a left press", {0, 10, 5, false}, {PointerButton::left, PointerAction::press, 10, 5}},
        {"a right release", {2, 1, 1, true}, {PointerButton::right, PointerAction::release, 1, 1}},
        {"a drag with the middle button",
         {33, 7, 3, false},
         {PointerButton::middle, PointerAction::motion, 7, 3}},
        {"a motion with no button", {35, 2, 2, false}, {PointerButton::none, PointerAction::motion, 2, 2}},
        {"the wheel down", {65, 4, 4, false}, {PointerButton::wheelDown, PointerAction::press, 4, 4}},
        {"an extra button", {128, 4, 4, false}, {PointerButton::other, PointerAction::press, 4, 4}},
        {"Shift, Alt and Ctrl",
         {4 + 8 + 16, 3, 9, false},
         {PointerButton::left, PointerAction::press, 3, 9, true, true, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointerEventOf(c.report), c.event) << c.what;
}

TEST(PointerEvents, PixelsBecomeCells) {
    const CellPixels cell{8, 16};
    EXPECT_EQ(pointerEventOf({0, 1, 1, false}, cell).column, 1);
    // Pixels and cells both count from 1: (17 - 1) / 8 + 1 is column 3.
    const PointerEvent event = pointerEventOf({0, 17, 33, false}, cell);
    EXPECT_EQ(event.column, 3);
    EXPECT_EQ(event.row, 3);
    // Pixel 16 is the last one of column 2; dividing without first subtracting 1 would give 3.
    EXPECT_EQ(pointerEventOf({0, 16, 16, false}, cell).column, 2);
}

}  // namespace
}  // namespace glow
