#include "platform/input_queue.h"

#include <utility>

namespace glow {

void InputQueue::pushKey(KeyText key) {
    if (!key.empty()) entries_.emplace_back(std::move(key));
}

void InputQueue::pushAction(HostAction action) { entries_.emplace_back(action); }

void InputQueue::pushGesture(Gesture gesture) { entries_.emplace_back(std::move(gesture)); }

void InputQueue::pushGestureFirst(Gesture gesture) { entries_.emplace_front(std::move(gesture)); }

// One at a time at the front, last first: inserting a range at the front
// of a deque is many kilobytes of template code in the page.
void InputQueue::pushKeysFirst(const std::vector<KeyText>& keys) {
    for (std::size_t i = keys.size(); i-- > 0;) {
        if (!keys[i].empty()) entries_.emplace_front(keys[i]);
    }
}

KeyText InputQueue::takeKey(const std::function<void(HostAction)>& perform,
                            const std::function<void(const Gesture&)>& performGesture) {
    while (!entries_.empty()) {
        Entry entry = std::move(entries_.front());
        entries_.pop_front();
        if (auto* key = std::get_if<KeyText>(&entry)) return std::move(*key);
        if (const auto* action = std::get_if<HostAction>(&entry)) {
            perform(*action);
        } else {
            performGesture(std::get<Gesture>(entry));
        }
    }
    return {};
}

}  // namespace glow
