#pragma once

// A host's first-in first-out queue of what the user typed: key texts for the
// program and the host's own actions, in typing order.
//
// A host action must see the screen as the program drew it after every key
// typed before it (a picture saved right after fast typing shows that
// typing). So a host puts keys and actions into one queue as its input
// events arrive, and performs an action only when pollKey reaches it:
//
//     KeyText MyHost::pollKey() {
//         readWaitingEvents();  // queue_.pushKey(...), queue_.pushAction(...)
//         return queue_.takeKey([this](HostAction action) { perform(action); });
//     }
//
// takeKey performs the actions at the front in order and returns the first
// key text behind them. When an action reaches the front, every key queued
// before it has been returned by an earlier pollKey and the program has
// drawn its effect before polling again; after the action, takeKey goes on
// to the next entry.

#include <cstddef>
#include <deque>
#include <functional>
#include <variant>
#include <vector>

#include "platform/keyboard/host_action.h"
#include "platform/keyboard/keys.h"

namespace glow {

class InputQueue {
public:
    // An empty key text means "no key" to the program and is not queued.
    void pushKey(KeyText key);
    void pushAction(HostAction action);
    // Puts `keys` in front of everything queued, in their order: what an
    // action types for the user comes before the keys typed after it.
    void pushKeysFirst(const std::vector<KeyText>& keys);

    // Performs the actions at the front in order, then takes and returns the
    // key text behind them; the empty text when the queue runs out first.
    // An action is taken off the queue before it is performed.
    KeyText takeKey(const std::function<void(HostAction)>& perform);

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    std::deque<std::variant<KeyText, HostAction>> entries_;
};

}  // namespace glow
