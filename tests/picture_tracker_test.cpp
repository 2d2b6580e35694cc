/*
 * Checks when a picture has to be presented: a new tracker asks for a forced repaint, presented()
 * settles it, and afterwards either a change to the screen or forceRepaint() makes mustPresent()
 * true again, but of these two only forceRepaint() also makes repaintForced() true.
 */
#include "platform/picture_tracker.h"

#include <gtest/gtest.h>

namespace glow {
namespace {

TEST(PictureTracker, PresentsChangesAndForcedRepaintsOnce) {
    Screen screen;
    screen.enterGraphicsMode();
    PictureTracker tracker;
    EXPECT_TRUE(tracker.mustPresent(screen)) << "nothing is shown yet";
    EXPECT_TRUE(tracker.repaintForced());
    tracker.presented(screen);
    EXPECT_FALSE(tracker.mustPresent(screen));

    screen.printLine("A");
    EXPECT_TRUE(tracker.mustPresent(screen));
    EXPECT_FALSE(tracker.repaintForced()) << "only what changed";
    tracker.presented(screen);
    EXPECT_FALSE(tracker.mustPresent(screen));

    // A resize or an expose while the screen stands still.
    tracker.forceRepaint();
    EXPECT_TRUE(tracker.mustPresent(screen));
    EXPECT_TRUE(tracker.repaintForced());
    tracker.presented(screen);
    EXPECT_FALSE(tracker.mustPresent(screen));
    EXPECT_FALSE(tracker.repaintForced());
}

}  // namespace
}  // namespace glow
