#pragma once

// The host machine's local time of day, as the program's clock reads it,
// and as it names pictures and runs.

#include <ctime>

namespace glow {

// The local date and time now.
std::tm localTimeNow();

// Seconds since local midnight to the hundredth (see clockSecondsFrom); a
// leap second counts as the second before it.
float localClockSeconds();

// Nanoseconds from now to the next moment at which the local clock's
// half-second count changes (1..500,000,000). Local time differs from the
// system clock by whole seconds, so those moments fall on its half seconds.
long nanosecondsToNextHalfSecond();

}  // namespace glow
