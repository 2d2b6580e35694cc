#pragma once

// Tells a key held down from a key pressed again, for a terminal that sends
// both the same way: the presses of a key that follow each other with no
// other key between them, each within the keyboard's repeat delay of the one
// before, are one press held down. Pure: the caller gives the times.

#include <chrono>

namespace glow {

class HeldKey {
public:
    // Longer than the usual delay before a held key repeats (250 to 660 ms).
    static constexpr std::chrono::milliseconds kRepeatDelay{700};

    // The key was pressed (or repeated) at `time`: whether this is a new
    // press, not a repeat of the one before.
    bool pressed(std::chrono::steady_clock::time_point time) {
        const bool repeat = held_ && time - last_ <= kRepeatDelay;
        held_ = true;
        last_ = time;
        return !repeat;
    }

    // Another key came: the next press is a new one.
    void otherKey() { held_ = false; }

private:
    bool held_ = false;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace glow
