#include "platform/input_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glow {
namespace {

// An action is performed only when every key typed before it has been taken,
// and before any key typed after it.
TEST(InputQueue, PerformsEachActionWhenTheKeysBeforeItHaveBeenTaken) {
    InputQueue queue;
    std::vector<std::string> events;
    const auto perform = [&](HostAction action) {
        events.emplace_back(action == HostAction::saveScreen ? "save" : "full screen");
    };
    const auto take = [&] {
        const KeyText key = queue.takeKey(perform, [](const Gesture&) {});
        events.push_back(key.empty() ? "none" : "key " + key);
    };

    queue.pushKey("r");
    queue.pushKey("R");
    queue.pushAction(HostAction::saveScreen);
    queue.pushAction(HostAction::toggleFullscreen);
    queue.pushKey(extendedKey(scan::kUp));
    queue.pushKey("");  // no key: not queued
    queue.pushAction(HostAction::saveScreen);
    EXPECT_EQ(queue.size(), 6u);

    take();
    take();
    take();
    take();
    take();
    EXPECT_EQ(events, (std::vector<std::string>{"key r", "key R", "save", "full screen",
                                                "key " + extendedKey(scan::kUp), "save", "none", "none"}));
    EXPECT_TRUE(queue.empty());
}

// Keys pushed first come out in their own order ahead of everything
// queued before, actions and gestures included; empty ones are left out.
TEST(InputQueue, KeysPushedFirstComeBeforeTheQueueInTheirOrder) {
    InputQueue queue;
    std::vector<std::string> events;
    const auto perform = [&](HostAction) { events.emplace_back("save"); };
    const auto performGesture = [&](const Gesture&) { events.emplace_back("gesture"); };
    queue.pushAction(HostAction::saveScreen);
    queue.pushKey("z");
    queue.pushGestureFirst(Undo{});
    queue.pushKeysFirst({"a", "", "b", "c"});
    while (!queue.empty())
        events.push_back(queue.takeKey(perform, performGesture));
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b", "c", "gesture", "save", "z"}));
}

}  // namespace
}  // namespace glow
