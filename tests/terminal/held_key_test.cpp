// Telling a held key from a key pressed again.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/hosts/terminal/held_key.h"

namespace glow {
namespace {

// Each call is measured from the call before, even one that returned false: 1300 is 667 ms after
// 633 and still a repeat, while 2100 is 800 ms later and counts as new.
TEST(HeldKey, RepeatsWithinTheDelayAreOnePress) {
    using std::chrono::milliseconds;
    // Times are passed in, so nothing sleeps.
    const auto start = std::chrono::steady_clock::time_point() + std::chrono::seconds(5);
    HeldKey key;
    EXPECT_TRUE(key.pressed(start));
    EXPECT_FALSE(key.pressed(start + milliseconds(600))) << "the first repeat, after the delay";
    EXPECT_FALSE(key.pressed(start + milliseconds(633)));
    EXPECT_FALSE(key.pressed(start + milliseconds(1300))) << "each within the delay of the one before";
    EXPECT_TRUE(key.pressed(start + milliseconds(2100))) << "let go and pressed again";
    key.otherKey();
    EXPECT_TRUE(key.pressed(start + milliseconds(2110))) << "another key between";
}

}  // namespace
}  // namespace glow
