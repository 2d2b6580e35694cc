#include "platform/numbers.h"

#include <cmath>

namespace glow {

float clockSecondsFrom(int hours, int minutes, int seconds, int hundredths) {
    return clockSecondsFromHundredths(((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths);
}

float clockSecondsFromHundredths(int hundredthsOfDay) {
    // The quotient in double precision lies far closer to the exact value than
    // half a float step away from any float midpoint (counts below 2^24), so
    // narrowing it rounds exactly as a single rounding of the exact value would.
    return static_cast<float>(static_cast<double>(hundredthsOfDay) / 100.0);
}

float halfSecondCount(float clockSeconds) { return std::floor(clockSeconds * 2.0f); }

std::int16_t toInt16(float value) {
    if (!(value > -32768.5f)) return value != value ? 0 : INT16_MIN;
    if (value >= 32767.5f) return INT16_MAX;
    const float whole = std::floor(value);
    const float fraction = value - whole;
    float rounded = whole;
    if (fraction > 0.5f || (fraction == 0.5f && std::fmod(whole, 2.0f) != 0.0f)) rounded += 1.0f;
    return static_cast<std::int16_t>(rounded);
}

}  // namespace glow
