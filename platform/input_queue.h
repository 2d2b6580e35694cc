#pragma once

// A host's first-in first-out queue of what the user typed: key texts for the
// program, the host's own actions and the user's gestures, in typing order.
//
// A host action must see the screen as the program drew it after every key
// typed before it (a picture saved right after fast typing shows that
// typing). So a host puts keys and actions into one queue as its input
// events arrive, and performs an action only when pollKey reaches it:
//
//     KeyText MyHost::pollKey() {
//         readWaitingEvents();  // queue_.pushKey(...), queue_.pushAction(...)
//         return hand_.takeKey(queue_, [this](HostAction action) { perform(action); });
//     }
//
// takeKey performs the actions at the front in order and returns the first
// key text behind them; EditorHand::takeKey does the gestures and undo. When an action reaches the front,
// every key queued before it has been returned by an earlier pollKey and the program has drawn its effect
// before polling again; after the action, takeKey goes on to the next entry. A gesture (a click, a pick,
// undo, an opened board...) waits its turn the same way, so that the keys planned for it start from the state
// every earlier key left (platform/gestures/editor_hand.h).

#include <cstddef>
#include <deque>
#include <functional>
#include <variant>
#include <vector>

#include "platform/boards/gesture.h"
#include "platform/keyboard/host_action.h"
#include "platform/keyboard/keys.h"

namespace glow {

class InputQueue {
public:
    // An empty key text means "no key" to the program and is not queued.
    void pushKey(KeyText key);
    void pushAction(HostAction action);
    void pushGesture(Gesture gesture);
    // Puts `keys` in front of everything queued, in their order: what an
    // action types for the user comes before the keys typed after it.
    void pushKeysFirst(const std::vector<KeyText>& keys);
    // Puts a gesture in front of everything queued.
    void pushGestureFirst(Gesture gesture);

    // Performs the actions and gestures at the front in order, then takes
    // and returns the key text behind them; the empty text when the queue
    // runs out first. An entry is taken off the queue before it is
    // performed.
    KeyText takeKey(const std::function<void(HostAction)>& perform,
                    const std::function<void(const Gesture&)>& performGesture);

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    using Entry = std::variant<KeyText, HostAction, Gesture>;
    std::deque<Entry> entries_;
};

}  // namespace glow
