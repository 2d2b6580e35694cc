/*
 * Sorts out the presses that belong to the host and keeps key texts and host actions in one deque,
 * so that both come out in typing order. Pushes go to the back, except those of pushKeysFirst.
 * takeKey works from the front, running actions until it meets a key text.
 */
#include "platform/input_queue.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace glow {

std::optional<HostAction> hostActionOfPress(std::optional<PcKey> key, char commandCharacter,
                                            PcModifiers modifiers) {
    const bool enter = key == PcKey::enter || key == PcKey::keypadEnter;
    if (modifiers.alt && enter) return HostAction::toggleFullscreen;
    if (modifiers.alt) return std::nullopt;
    if (key == PcKey::printScreen && !modifiers.ctrl) return HostAction::saveScreen;
    if (!key && modifiers.ctrl && commandCharacter == 's') return HostAction::saveScreen;
    if (!key && modifiers.ctrl && commandCharacter == 'o') return HostAction::bringBackBoard;
    return std::nullopt;
}

void InputQueue::pushKey(KeyText key) {
    if (!key.empty()) entries_.emplace_back(std::move(key));
}

void InputQueue::pushAction(HostAction action) { entries_.emplace_back(action); }

// Without ranges' views: the browser build's C++ library lacks them.
void InputQueue::pushKeysFirst(const std::vector<KeyText>& keys) {
    // Empty texts are left out here as in pushKey, so an empty text from takeKey means the queue
    // ran out.
    std::vector<KeyText> typed;
    std::copy_if(keys.begin(), keys.end(), std::back_inserter(typed),
                 [](const KeyText& key) { return !key.empty(); });
    // One range insert keeps the order: a, b put before a queued c gives a, b, c.
    entries_.insert(entries_.begin(), typed.begin(), typed.end());
}

KeyText InputQueue::takeKey(const std::function<void(HostAction)>& perform) {
    while (!entries_.empty()) {
        auto entry = std::move(entries_.front());
        // Popped before `perform` runs, so an action may itself change the queue; keys it puts in
        // front are what this loop meets next.
        entries_.pop_front();
        if (auto* key = std::get_if<KeyText>(&entry)) return std::move(*key);
        perform(std::get<HostAction>(entry));
    }
    return {};
}

}  // namespace glow
