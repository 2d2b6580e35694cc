#include "platform/input_queue.h"

#include <iterator>
#include <utility>

namespace glow {

void InputQueue::pushKey(KeyText key) {
    if (!key.empty()) entries_.emplace_back(std::move(key));
}

void InputQueue::pushAction(HostAction action) { entries_.emplace_back(action); }

void InputQueue::pushKeysFirst(const std::vector<KeyText>& keys) {
    std::deque<std::variant<KeyText, HostAction>> first;
    for (const KeyText& key : keys) {
        if (!key.empty()) first.emplace_back(key);
    }
    entries_.insert(entries_.begin(), std::make_move_iterator(first.begin()),
                    std::make_move_iterator(first.end()));
}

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
