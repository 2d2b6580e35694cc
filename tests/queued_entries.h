#pragma once

// What a host's input queue holds, read back in order for tests.

#include <utility>
#include <variant>
#include <vector>

#include "platform/input_queue.h"

namespace glow {

using QueuedEntry = std::variant<KeyText, HostAction, Gesture>;

// Takes everything queued, key texts, host actions and gestures, in order.
inline std::vector<QueuedEntry> drain(InputQueue& queue) {
    std::vector<QueuedEntry> entries;
    for (;;) {
        KeyText key = queue.takeKey([&](HostAction action) { entries.emplace_back(action); },
                                    [&](const Gesture& gesture) { entries.emplace_back(gesture); });
        if (key.empty()) return entries;
        entries.emplace_back(std::move(key));
    }
}

}  // namespace glow
