/*
 * Maps RGB colours to the numbers of a terminal's 256, 16 or 8 colours by perceived difference. A
 * colour is converted to Lab, then compared by CIEDE2000 with a set of candidates whose Lab
 * values, chroma and hue are computed once, on first use. The choice weighs plain nearness against
 * keeping the hue, with an allowance that depends on the palette. Colours of the default palette
 * skip this work and are looked up in constant tables, which must agree with what the search would
 * return.
 */
#include "platform/hosts/terminal/xterm_colours.h"

#include <array>
#include <cmath>
#include <numbers>

namespace glow {
namespace {

constexpr int kFirstFixedColour = 16;  // 0..15 follow the user's settings
constexpr int kFirstGrey = 232;
// Size of the tables and candidate arrays, and the end of the colour numbers. ansiColour has a
// local array of the same name that hides it.
constexpr int kColours = 256;

// A colour of at least this chroma (C*ab) has a hue worth keeping.
constexpr double kTintedChroma = 5.0;
// An xterm colour within this many degrees of hue keeps it...
constexpr double kSameHueDegrees = 30.0;
// ...and is taken when it is at most this much farther (CIEDE2000) than the
// nearest colour of any hue, which is often a grey.
constexpr double kHueKeepingAllowance = 4.0;
// Among 16 or 8 colours, which lie far apart, a hue is worth more.
constexpr double kAnsiHueKeepingAllowance = 8.0;
// Every colour lighter than this shows on the VGA's black: shown in black, a
// glyph drawn in it would vanish.
constexpr double kVisibleLightness = 15.0;

// Plain multiplication, so that it can be evaluated at compile time, as pow25To7 in ciede2000
// requires.
constexpr double toThe7th(double x) {
    const double cube = x * x * x;
    return cube * cube * x;
}

constexpr double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Undoes the sRGB transfer curve, taking 0..255 to linear light in 0..1. The matrix in labOf holds
// for linear values only.
double linearLight(std::uint8_t level) {
    const double v = level / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// A cube root, with a straight line near zero where the root would be too steep. The two meet at
// kEpsilon: the root gives 6/29 there, and the line gives (8 + 16) / 116, the same value.
double labCurve(double t) {
    constexpr double kEpsilon = 216.0 / 24389.0;
    constexpr double kKappa = 24389.0 / 27.0;
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

double chromaOf(const Lab& colour) { return std::hypot(colour.a, colour.b); }

// The hue angle in degrees, 0..360.
double hueOf(double a, double b) {
    // atan2 answers in -180..180, so the lower half is moved up: -90 becomes 270.
    const double hue = degrees(std::atan2(b, a));
    return hue < 0 ? hue + 360.0 : hue;
}

// Goes the short way round the circle: 350 and 10 differ by 340, which becomes 20. Both angles
// must be in 0..360.
double hueDistance(double first, double second) {
    const double difference = std::fabs(first - second);
    return difference > 180.0 ? 360.0 - difference : difference;
}

// Colours to choose from, with what the choice compares.
struct Candidates {
    // The arrays are indexed by the colour number itself, not by its distance from first; places
    // outside the range stay zero and are not read.
    int first = 0;  // the colours first..first + count - 1
    int count = 0;
    std::array<Lab, kColours> lab{};
    std::array<double, kColours> chroma{};
    std::array<double, kColours> hue{};
};

// The range must stay below kColours, and colourOf must accept each number in it.
Candidates candidatesOf(int first, int count, Rgb8 (*colourOf)(int)) {
    Candidates built;
    built.first = first;
    built.count = count;
    for (int number = first; number < first + count; ++number) {
        const auto at = static_cast<std::size_t>(number);
        built.lab[at] = labOf(colourOf(number));
        built.chroma[at] = chromaOf(built.lab[at]);
        built.hue[at] = hueOf(built.lab[at].a, built.lab[at].b);
    }
    return built;
}

// The candidate that shows `colour` best: the nearest, or the nearest of the
// same hue where that is at most `allowance` farther; never black for a
// visible colour, never a tint for a grey.
std::uint8_t nearestOf(const Candidates& candidates, Rgb8 colour, double allowance) {
    const Lab wanted = labOf(colour);
    const double wantedChroma = chromaOf(wanted);
    const double wantedHue = hueOf(wanted.a, wanted.b);
    const bool tinted = wantedChroma >= kTintedChroma;
    // Two winners are tracked in one pass: the nearest of any hue and the nearest of the wanted
    // hue. The second stays at -1 for a grey or where no candidate has the hue.
    int nearest = candidates.first;
    double nearestDifference = INFINITY;
    int nearestOfHue = -1;
    double nearestOfHueDifference = INFINITY;
    for (int number = candidates.first; number < candidates.first + candidates.count; ++number) {
        const auto at = static_cast<std::size_t>(number);
        const bool black = candidates.lab[at].lightness < 1.0;
        // Skipping black here keeps it out of both winners. A wanted colour of lightness 15 or
        // less may still become black.
        if (black && wanted.lightness > kVisibleLightness) continue;
        // A grey stays a grey.
        if (!tinted && candidates.chroma[at] >= kTintedChroma) continue;
        const double difference = ciede2000(wanted, candidates.lab[at]);
        // The comparison is strict, so of two equally near candidates the one with the lower
        // number wins.
        if (difference < nearestDifference) {
            nearest = number;
            nearestDifference = difference;
        }
        // A near-grey candidate has a hue angle too, but one that means little, so it must be
        // tinted to count as the same hue.
        const bool sameHue = candidates.chroma[at] >= kTintedChroma &&
                             hueDistance(candidates.hue[at], wantedHue) <= kSameHueDegrees;
        if (tinted && sameHue && difference < nearestOfHueDifference) {
            nearestOfHue = number;
            nearestOfHueDifference = difference;
        }
    }
    // With an allowance of 4, a grey at distance 6 loses to a colour of the right hue at 9.5, but
    // wins against one at 10.5.
    if (nearestOfHue >= 0 && nearestOfHueDifference <= nearestDifference + allowance)
        return static_cast<std::uint8_t>(nearestOfHue);
    return static_cast<std::uint8_t>(nearest);
}

// Sixteen colours a row.
// clang-format off
constexpr std::array<std::uint8_t, kColours> kOfDefaultPalette = {
    16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231,
    16, 233, 234, 236, 237, 238, 239, 241, 242, 244, 246, 247, 249, 252, 254, 231,
    21, 21, 93, 129, 201, 199, 198, 197, 196, 196, 208, 214, 226, 154, 118, 46,
    46, 46, 48, 49, 51, 39, 33, 21, 105, 141, 141, 177, 213, 212, 212, 211,
    210, 216, 215, 221, 228, 192, 156, 156, 120, 121, 85, 122, 123, 81, 75, 111,
    147, 183, 183, 183, 219, 218, 218, 218, 217, 224, 223, 222, 229, 193, 193, 157,
    157, 158, 158, 158, 159, 117, 153, 147, 17, 18, 18, 54, 53, 89, 89, 52,
    52, 88, 88, 94, 58, 64, 22, 22, 22, 22, 22, 29, 23, 24, 25, 18,
    60, 54, 54, 53, 90, 89, 89, 95, 95, 95, 94, 58, 58, 58, 65, 22,
    22, 29, 29, 23, 23, 24, 24, 60, 60, 60, 60, 96, 96, 96, 96, 95,
    95, 95, 241, 101, 101, 101, 65, 65, 65, 65, 65, 66, 66, 24, 24, 60,
    17, 17, 17, 53, 53, 53, 53, 52, 52, 52, 52, 58, 58, 22, 22, 22,
    22, 22, 22, 23, 23, 24, 17, 17, 17, 17, 53, 53, 53, 53, 53, 52,
    52, 52, 236, 237, 58, 58, 22, 22, 22, 22, 23, 23, 23, 236, 236, 17,
    236, 236, 236, 53, 53, 53, 236, 236, 236, 236, 237, 237, 238, 237, 237, 22,
    22, 237, 237, 23, 23, 237, 236, 236, 16, 16, 16, 16, 16, 16, 16, 16
};
// clang-format on

// clang-format off
constexpr std::array<std::uint8_t, kColours> kSixteenOfDefaultPalette = {
    0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15,
    0, 0, 0, 8, 8, 8, 8, 8, 8, 7, 7, 7, 7, 7, 15, 15,
    4, 4, 12, 5, 13, 13, 9, 9, 9, 9, 3, 11, 11, 11, 10, 10,
    10, 10, 10, 10, 14, 6, 12, 12, 12, 12, 13, 13, 13, 13, 13, 9,
    9, 9, 3, 11, 11, 11, 10, 10, 10, 10, 10, 14, 14, 14, 7, 12,
    12, 13, 13, 13, 13, 13, 13, 9, 9, 9, 15, 11, 11, 11, 10, 10,
    10, 10, 10, 14, 14, 14, 15, 7, 4, 4, 4, 4, 5, 5, 5, 1,
    1, 1, 3, 3, 2, 2, 2, 2, 2, 2, 2, 6, 6, 8, 4, 4,
    4, 4, 4, 5, 5, 5, 5, 8, 1, 1, 3, 3, 8, 2, 2, 2,
    2, 2, 2, 6, 6, 8, 8, 4, 12, 5, 5, 5, 5, 5, 5, 8,
    1, 8, 8, 8, 8, 8, 2, 2, 2, 2, 8, 6, 6, 8, 8, 8,
    4, 4, 4, 4, 4, 5, 5, 1, 1, 1, 1, 3, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 8,
    1, 1, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 4, 4, 4,
    4, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 4, 0, 0, 0, 0, 0, 0, 0, 0
};
// The entries stay within 0..7, the range promised for 8 colours. These tables depend on
// ansiColour, xtermColour, the colour mathematics and the thresholds above: a change to any of
// them may mean working the tables out again.
constexpr std::array<std::uint8_t, kColours> kEightOfDefaultPalette = {
    0, 4, 2, 6, 1, 5, 3, 7, 7, 5, 2, 6, 1, 5, 2, 7,
    0, 0, 0, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    4, 4, 5, 5, 5, 5, 5, 1, 1, 3, 3, 3, 2, 2, 2, 2,
    2, 2, 2, 2, 6, 6, 4, 4, 4, 5, 5, 5, 5, 5, 5, 7,
    7, 3, 3, 7, 2, 2, 2, 2, 2, 2, 2, 6, 6, 6, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 2, 2, 2, 2,
    2, 2, 2, 6, 6, 7, 7, 7, 4, 4, 4, 4, 5, 5, 5, 1,
    1, 1, 3, 3, 2, 2, 2, 2, 2, 2, 2, 6, 6, 4, 4, 4,
    4, 4, 4, 5, 5, 5, 5, 1, 1, 1, 3, 3, 2, 2, 2, 2,
    2, 2, 2, 6, 6, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5,
    1, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 6, 6, 5, 4, 4,
    4, 4, 4, 4, 4, 5, 5, 1, 1, 1, 1, 3, 3, 2, 2, 2,
    2, 2, 2, 6, 6, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 1,
    1, 1, 1, 3, 3, 2, 2, 2, 2, 2, 2, 6, 5, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 5, 1, 1, 1, 1, 3, 3, 2, 2, 2,
    2, 2, 2, 6, 5, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0
};
// clang-format on

}  // namespace

// An 8-bit index cannot leave the 256 entries, so no check is needed.
std::uint8_t xtermColourOfDefaultPalette(std::uint8_t colourNumber) {
    return kOfDefaultPalette[colourNumber];
}

std::uint8_t ansiColourOfDefaultPalette(std::uint8_t colourNumber, int count) {
    // Counts below 16 use the table for eight colours, the same split as in nearestAnsiColour.
    return count >= 16 ? kSixteenOfDefaultPalette[colourNumber] : kEightOfDefaultPalette[colourNumber];
}

Lab labOf(Rgb8 colour) {
    const double r = linearLight(colour.r);
    const double g = linearLight(colour.g);
    const double b = linearLight(colour.b);
    // sRGB to XYZ, relative to the D65 white.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    // Needs no divisor, because its weights already add up to 1. The divisors of x and z are the
    // sums of their own weights, so white comes out as 1, 1, 1.
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = labCurve(x);
    const double fy = labCurve(y);
    const double fz = labCurve(z);
    // Equal curve values cancel in a and b, which makes greys neutral. White gives a lightness of
    // 116 - 16 = 100; black gives 0, as labCurve(0) is 16/116.
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double ciede2000(const Lab& first, const Lab& second) {
    constexpr double pow25To7 = toThe7th(25.0);
    const double meanChroma = (chromaOf(first) + chromaOf(second)) / 2.0;
    const double meanChroma7 = toThe7th(meanChroma);
    // Stretches the a axis for weakly coloured pairs: g is 0.5 at zero chroma, so a grows by half,
    // and it falls towards 0 as chroma rises. Chroma and hue are then taken again from the
    // stretched values.
    const double g = 0.5 * (1.0 - std::sqrt(meanChroma7 / (meanChroma7 + pow25To7)));
    const double a1 = (1.0 + g) * first.a;
    const double a2 = (1.0 + g) * second.a;
    const double c1 = std::hypot(a1, first.b);
    const double c2 = std::hypot(a2, second.b);
    // A colour with no chroma has no hue. Without this case its placeholder angle of 0 would count
    // as a real red-side hue in the difference and the mean.
    const bool bothChromatic = c1 * c2 != 0.0;
    const double h1 = c1 != 0.0 ? hueOf(a1, first.b) : 0.0;
    const double h2 = c2 != 0.0 ? hueOf(a2, second.b) : 0.0;

    const double deltaL = second.lightness - first.lightness;
    const double deltaC = c2 - c1;
    double deltaHueAngle = 0.0;
    if (bothChromatic) {
        // Wrapped into -180..180: from 350 to 10 the raw difference is -340, which becomes 20.
        deltaHueAngle = h2 - h1;
        if (deltaHueAngle > 180.0) deltaHueAngle -= 360.0;
        if (deltaHueAngle < -180.0) deltaHueAngle += 360.0;
    }
    // Turns the angle into a distance that grows with both chromas. The sign is kept, since the
    // last term of the result needs it.
    const double deltaH = 2.0 * std::sqrt(c1 * c2) * std::sin(radians(deltaHueAngle / 2.0));

    const double meanL = (first.lightness + second.lightness) / 2.0;
    const double meanC = (c1 + c2) / 2.0;
    // Where one colour has no hue its angle is 0, so the plain sum is the other's hue and must not
    // be halved.
    double meanHue = h1 + h2;
    if (bothChromatic) {
        if (std::fabs(h1 - h2) <= 180.0) {
            meanHue = (h1 + h2) / 2.0;
        } else {
            // The mean must lie on the short arc between the hues. For 10 and 200 the sum is 210,
            // so (210 + 360) / 2 = 285; for 350 and 10 it is 360, which gives 0.
            meanHue = h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
        }
    }
    // Varies the weight of a hue difference with the hue itself; it enters through sh.
    const double t = 1.0 - 0.17 * std::cos(radians(meanHue - 30.0)) +
                     0.24 * std::cos(radians(2.0 * meanHue)) + 0.32 * std::cos(radians(3.0 * meanHue + 6.0)) -
                     0.20 * std::cos(radians(4.0 * meanHue - 63.0));
    const double hueOffset = (meanHue - 275.0) / 25.0;
    // A bump around hue 275, in the blues: 30 degrees at its centre, about 11 at hue 300, and
    // almost nothing far away.
    const double rotation = 30.0 * std::exp(-hueOffset * hueOffset);
    const double meanC7 = toThe7th(meanC);
    const double rc = 2.0 * std::sqrt(meanC7 / (meanC7 + pow25To7));
    const double lightnessOffset = (meanL - 50.0) * (meanL - 50.0);
    // Lightness differences count in full around 50 and less towards both ends: sl is 1 at a mean
    // of 50 and about 1.75 at 0 or 100.
    const double sl = 1.0 + 0.015 * lightnessOffset / std::sqrt(20.0 + lightnessOffset);
    const double sc = 1.0 + 0.045 * meanC;
    const double sh = 1.0 + 0.015 * meanC * t;
    const double rt = -std::sin(radians(2.0 * rotation)) * rc;
    const double l = deltaL / sl;
    const double c = deltaC / sc;
    const double h = deltaH / sh;
    // The last term can be negative, so c and h must keep their signs. Swapping the two colours
    // flips both signs and leaves the product, and so the distance, unchanged.
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

Rgb8 xtermColour(int number) {
    if (number >= kFirstGrey) {
        // The ramp runs from 8 at 232 to 238 at 255, so the level fits in 8 bits.
        const auto level = static_cast<std::uint8_t>(8 + 10 * (number - kFirstGrey));
        return {level, level, level};
    }
    static constexpr std::array<std::uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
    // The offset is read as three base-6 digits, red first. For 208 it is 192, with digits 5, 2
    // and 0, which gives 255, 135, 0. A number below 16 would make it negative and index outside
    // the levels.
    const int cube = number - kFirstFixedColour;
    return {kCubeLevels[static_cast<std::size_t>(cube / 36)],
            kCubeLevels[static_cast<std::size_t>(cube / 6 % 6)],
            kCubeLevels[static_cast<std::size_t>(cube % 6)]};
}

std::uint8_t nearestXtermColour(Rgb8 colour) {
    // Built on the first call and kept, so later calls pay only for the comparisons.
    static const Candidates candidates =
        candidatesOf(kFirstFixedColour, kColours - kFirstFixedColour, xtermColour);
    return nearestOf(candidates, colour, kHueKeepingAllowance);
}

Rgb8 ansiColour(int number) {
    // The VGA's text colours, in the order of the terminal's colour numbers
    // (red is the VGA's 4, blue its 1...), with its brown for yellow.
    static constexpr std::array<Rgb8, 16> kColours = {{{0, 0, 0},
                                                       {170, 0, 0},
                                                       {0, 170, 0},
                                                       {170, 85, 0},
                                                       {0, 0, 170},
                                                       {170, 0, 170},
                                                       {0, 170, 170},
                                                       {170, 170, 170},
                                                       {85, 85, 85},
                                                       {255, 85, 85},
                                                       {85, 255, 85},
                                                       {255, 255, 85},
                                                       {85, 85, 255},
                                                       {255, 85, 255},
                                                       {85, 255, 255},
                                                       {255, 255, 255}}};
    // The number is not checked and must be in 0..15. The first eight entries also serve alone as
    // the palette of 8 colours, so their order matters to nearestAnsiColour.
    return kColours[static_cast<std::size_t>(number)];
}

std::uint8_t nearestAnsiColour(Rgb8 colour, int count) {
    // Both sets are built on the first call, whichever count it asks for. They start at 0, so
    // black is among the candidates and the visibility rule in nearestOf matters here.
    static const Candidates sixteen = candidatesOf(0, 16, ansiColour);
    static const Candidates eight = candidatesOf(0, 8, ansiColour);
    return nearestOf(count >= 16 ? sixteen : eight, colour, kAnsiHueKeepingAllowance);
}

}  // namespace glow
