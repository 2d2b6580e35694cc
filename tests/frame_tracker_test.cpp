#include "platform/screen/frame_tracker.h"

#include <gtest/gtest.h>

#include <tuple>

namespace glow {
namespace {

TEST(FrameTracker, PresentsChangesAndForcedRepaintsOnce) {
    Screen screen;
    screen.enterGraphicsMode();
    FrameTracker tracker;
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

TEST(DifferingArea, BoundsEveryChangedPixel) {
    ScreenPixels before{};
    ScreenPixels after{};
    EXPECT_TRUE(differingArea(before, after).empty());
    after[5 * kScreenWidth + 7] = 1;
    const ChangedArea one = differingArea(before, after);
    EXPECT_EQ(std::make_tuple(one.left, one.top, one.right, one.bottom), std::make_tuple(7, 5, 8, 6));
    after[199 * kScreenWidth + 0] = 2;
    after[100 * kScreenWidth + 319] = 3;
    const ChangedArea three = differingArea(before, after);
    EXPECT_EQ(std::make_tuple(three.left, three.top, three.right, three.bottom),
              std::make_tuple(0, 5, 320, 200));
}

// The window and the page draw what takeChange hands back, and nothing when
// it is empty.
TEST(ChangedAreaTracker, HandsBackTheWholeScreenWhenForcedElseWhatDiffers) {
    Screen screen;
    screen.enterGraphicsMode();
    ChangedAreaTracker tracker;
    const auto expectWhole = [](const FrameChange& change, const char* why) {
        EXPECT_TRUE(change.everything) << why;
        EXPECT_EQ(std::make_tuple(change.area.left, change.area.top, change.area.right, change.area.bottom),
                  std::make_tuple(0, 0, kScreenWidth, kScreenHeight))
            << why;
    };
    expectWhole(tracker.takeChange(screen), "nothing is shown yet");
    EXPECT_TRUE(tracker.takeChange(screen).area.empty()) << "the screen stood still";

    // The glyph's cell at row 3, column 5 and nothing outside it.
    screen.setTextPosition(3, 5);
    screen.printLine("A");
    const FrameChange glyph = tracker.takeChange(screen);
    EXPECT_FALSE(glyph.everything);
    EXPECT_FALSE(glyph.area.empty());
    EXPECT_GE(glyph.area.left, 32);
    EXPECT_LE(glyph.area.right, 40);
    EXPECT_GE(glyph.area.top, 16);
    EXPECT_LE(glyph.area.bottom, 24);

    // The same glyph again: a new revision whose pixels are those shown.
    screen.setTextPosition(3, 5);
    screen.printLine("A");
    EXPECT_TRUE(tracker.takeChange(screen).area.empty()) << "no pixel differs";

    // A resize or an expose while the screen stands still.
    tracker.forceRepaint();
    expectWhole(tracker.takeChange(screen), "after a forced repaint");
    EXPECT_TRUE(tracker.takeChange(screen).area.empty()) << "a forced repaint is drawn once";
}

}  // namespace
}  // namespace glow
