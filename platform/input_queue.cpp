#include "platform/input_queue.h"

#include <utility>

namespace glow {

void InputQueue::pushKey(KeyText key) {
    if (!key.empty()) entries_.emplace_back(std::move(key));
}

void InputQueue::pushAction(HostAction action) { entries_.emplace_back(action); }

KeyText InputQueue::takeKey(const std::function<void(HostAction)>& perform) {
    while (!entries_.empty()) {
        auto entry = std::move(entries_.front());
        entries_.pop_front();
        if (auto* key = std::get_if<KeyText>(&entry)) return std::move(*key);
        perform(std::get<HostAction>(entry));
    }
    return {};
}

}  // namespace glow
