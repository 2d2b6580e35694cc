/*
 * Reads the system's real-time clock and gives it as local calendar time, as seconds of the local
 * day, or as the wait to the next half second.
 */
#include "platform/hosts/posix/local_clock.h"

#include <algorithm>
#include <ctime>

#include "platform/numbers.h"

namespace glow {

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

float localClockSeconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return clockSecondsFrom(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                            static_cast<int>(now.tv_nsec / 10'000'000L));
}

long nanosecondsToNextHalfSecond() {
    constexpr long kNanosecondsPerHalfSecond = 500'000'000L;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // On a boundary itself the result is the full 500,000,000, not 0; at 700,000,000 ns it is
    // 300,000,000.
    return kNanosecondsPerHalfSecond - now.tv_nsec % kNanosecondsPerHalfSecond;
}

}  // namespace glow
