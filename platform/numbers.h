#pragma once

// The time of day as the program sees it, and the number conversions it uses.

#include <cstdint>

namespace glow {

inline constexpr int kHundredthsPerDay = 24 * 60 * 60 * 100;
inline constexpr int kHundredthsPerHalfSecond = 50;

// Seconds since midnight, computed exactly from the parts and rounded once
// to single precision.
float clockSecondsFrom(int hours, int minutes, int seconds, int hundredths);
float clockSecondsFromHundredths(int hundredthsOfDay);

// The count of half seconds since midnight: floor(clock x 2), kept in single
// precision.
float halfSecondCount(float clockSeconds);

// Single precision to a 16-bit integer: to the nearest, a tie to the even one.
// Values outside the 16-bit range saturate.
std::int16_t toInt16(float value);

}  // namespace glow
