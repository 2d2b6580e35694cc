#include "platform/hosts/web/page_input.h"

#include <gtest/gtest.h>

namespace glow {
namespace {

TEST(StandardPadButtons, PressTheLegendsKeys) {
    struct Case {
        int index;
        KeyText expected;
    };
    const Case cases[] = {
        {0, "A"},
        {1, "B"},
        {2, "X"},
        {3, extendedKey(scan::kF1)},
        {4, "L"},
        {5, "R"},
        {6, "-"},  // the triggers, pressed all the way
        {7, "+"},
        {8, " "},
        {9, characterKey(27)},
        {10, ""},
        {11, ""},
        {12, extendedKey(scan::kUp)},
        {13, extendedKey(scan::kDown)},
        {14, extendedKey(scan::kLeft)},
        {15, extendedKey(scan::kRight)},
        {16, ""},
        {-1, ""},
        {99, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyTextOfStandardButton(c.index), c.expected) << "button " << c.index;
}

TEST(StandardPadButtons, TriggersAreAxesThatPressAtHalfTravel) {
    PadAxisKeys axes;
    const auto trigger = triggerOfStandardIndex(7);
    ASSERT_TRUE(trigger);
    EXPECT_FALSE(axes.move(0, *trigger, 0.4f));
    EXPECT_EQ(axes.move(0, *trigger, 0.6f), KeyText("+"));
    EXPECT_FALSE(axes.move(0, *trigger, 0.3f)) << "held until below a quarter";
    EXPECT_FALSE(axes.move(0, *trigger, 0.9f));
    EXPECT_FALSE(axes.move(0, *trigger, 0.1f));
    EXPECT_EQ(axes.move(0, *trigger, 1.0f), KeyText("+"));
    EXPECT_FALSE(triggerOfStandardIndex(0));
}

}  // namespace
}  // namespace glow
