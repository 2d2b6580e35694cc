#pragma once

// Tells a key held down from a key pressed again, for a terminal that sends
// both the same way: the presses of a key that follow each other with no
// other key between them, each within the keyboard's repeat delay of the one
// before, are one press held down. Pure: the caller gives the times.

namespace glow {

class HeldKey {
public:
    // Longer than the usual delay before a held key repeats (250 to 660 ms).
    static constexpr long kRepeatDelayNanoseconds = 700'000'000;

    // The key was pressed (or repeated) at `nanoseconds` on a monotonic
    // clock: whether this is a new press, not a repeat of the one before.
    bool pressed(long nanoseconds) {
        const bool repeat = held_ && nanoseconds - last_ <= kRepeatDelayNanoseconds;
        held_ = true;
        last_ = nanoseconds;
        return !repeat;
    }

    // Another key came: the next press is a new one.
    void otherKey() { held_ = false; }

private:
    bool held_ = false;
    long last_ = 0;
};

}  // namespace glow
