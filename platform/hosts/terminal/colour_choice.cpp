/*
 * Finds the terminal colour number that looks most like a given RGB colour, among the fixed xterm
 * colours or a caller's table of basic colours. Colours go from sRGB to CIE L*a*b* and are
 * compared by CIEDE2000 difference, with rules on top that keep hues, greys and visibility. Each
 * set of candidates has its Lab values, chroma and hue worked out before the search goes through
 * it. The xterm set is built on first use and kept; a basic set is built in each call, as its
 * colours come from the caller.
 */
#include "platform/hosts/terminal/colour_choice.h"

#include <array>
#include <cmath>
#include <numbers>

namespace glow {
namespace {

constexpr int kFirstFixedColour = 16;  // 0..15 follow the user's settings
// The 6 x 6 x 6 colour cube fills 16..231, so the greys are the last 24 numbers, 232..255.
constexpr int kFirstGrey = 232;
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
// Every colour lighter than this shows on the VGA's black, the darkest of
// the board's too: shown in black, a glyph drawn in it would vanish.
constexpr double kVisibleLightness = 1.0;

// Plain products keep this usable in a constant expression, as ciede2000 needs for its 25 to the
// 7th.
constexpr double toThe7th(double x) {
    const double cube = x * x * x;
    return cube * cube * x;
}

constexpr double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Undoes the sRGB curve, giving light from 0 to 1. The matrix in labOf holds only for amounts of
// light, not for stored levels.
double linearLight(std::uint8_t level) {
    const double v = level / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// A cube root, with a straight line near zero where the root would be too steep. The two meet at
// kEpsilon: both give 24/116. At 0 the line gives 16/116, which makes the lightness of black
// exactly 0.
double labCurve(double t) {
    constexpr double kEpsilon = 216.0 / 24389.0;
    constexpr double kKappa = 24389.0 / 27.0;
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

double chromaOf(const Lab& colour) { return std::hypot(colour.a, colour.b); }

// The hue angle in degrees, 0..360.
double hueOf(double a, double b) {
    // atan2 gives -180..180, so -90 becomes 270. For a = b = 0 it gives 0, a hue that means
    // nothing; callers check the chroma first.
    const double hue = degrees(std::atan2(b, a));
    return hue < 0 ? hue + 360.0 : hue;
}

// The shorter way round the circle, for hues in 0..360: 350 and 10 differ by 340, so they are 20
// apart.
double hueDistance(double first, double second) {
    const double difference = std::fabs(first - second);
    return difference > 180.0 ? 360.0 - difference : difference;
}

// Colours to choose from, with what the choice compares.
struct Candidates {
    int first = 0;  // the colours first..first + count - 1
    int count = 0;
    // Indexed by the colour number itself, not by its offset from `first`; entries outside the
    // range stay zero and must not be read as colours.
    std::array<Lab, kColours> lab{};
    std::array<double, kColours> chroma{};
    std::array<double, kColours> hue{};
};

// `first + count` must not exceed kColours, the size of the arrays.
template <typename ColourOf>
Candidates candidatesOf(int first, int count, ColourOf colourOf) {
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
    // Also the answer when the rules below skip every candidate, as for a visible grey when the
    // table holds only blacks and tints.
    int nearest = candidates.first;
    double nearestDifference = INFINITY;
    int nearestOfHue = -1;
    double nearestOfHueDifference = INFINITY;
    for (int number = candidates.first; number < candidates.first + candidates.count; ++number) {
        const auto at = static_cast<std::size_t>(number);
        const bool black = candidates.lab[at].lightness < 1.0;
        if (black && wanted.lightness > kVisibleLightness) continue;
        // A grey stays a grey.
        if (!tinted && candidates.chroma[at] >= kTintedChroma) continue;
        const double difference = ciede2000(wanted, candidates.lab[at]);
        if (difference < nearestDifference) {
            nearest = number;
            nearestDifference = difference;
        }
        // The candidate's own chroma counts too: the hue angle of a near grey is little more than
        // rounding.
        const bool sameHue = candidates.chroma[at] >= kTintedChroma &&
                             hueDistance(candidates.hue[at], wantedHue) <= kSameHueDegrees;
        if (tinted && sameHue && difference < nearestOfHueDifference) {
            nearestOfHue = number;
            nearestOfHueDifference = difference;
        }
    }
    // With an allowance of 4 and a grey at difference 10, a colour of the wanted hue wins at 13.5
    // but not at 14.5. Ties within the loop go to the lower number, as the comparisons are strict.
    if (nearestOfHue >= 0 && nearestOfHueDifference <= nearestDifference + allowance)
        return static_cast<std::uint8_t>(nearestOfHue);
    return static_cast<std::uint8_t>(nearest);
}

}  // namespace

Lab labOf(Rgb8 colour) {
    const double r = linearLight(colour.r);
    const double g = linearLight(colour.g);
    const double b = linearLight(colour.b);
    // sRGB to XYZ, relative to the D65 white.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    // The weights of this row add up to 1, so it needs no divisor. The divisors of x and z are
    // their row sums; thus equal r, g and b give equal x, y and z, and a grey comes out with
    // almost no chroma.
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = labCurve(x);
    const double fy = labCurve(y);
    const double fz = labCurve(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double ciede2000(const Lab& first, const Lab& second) {
    constexpr double pow25To7 = toThe7th(25.0);
    const double meanChroma = (chromaOf(first) + chromaOf(second)) / 2.0;
    const double meanChroma7 = toThe7th(meanChroma);
    // Stretches the a axis for dull colours: g is 0.5 at chroma 0, about 0.15 at 25 and near 0 for
    // strong colours.
    const double g = 0.5 * (1.0 - std::sqrt(meanChroma7 / (meanChroma7 + pow25To7)));
    const double a1 = (1.0 + g) * first.a;
    const double a2 = (1.0 + g) * second.a;
    const double c1 = std::hypot(a1, first.b);
    const double c2 = std::hypot(a2, second.b);
    // A colour without chroma has no hue, so no hue difference may be counted against it.
    const bool bothChromatic = c1 * c2 != 0.0;
    const double h1 = c1 != 0.0 ? hueOf(a1, first.b) : 0.0;
    const double h2 = c2 != 0.0 ? hueOf(a2, second.b) : 0.0;

    const double deltaL = second.lightness - first.lightness;
    const double deltaC = c2 - c1;
    double deltaHueAngle = 0.0;
    if (bothChromatic) {
        deltaHueAngle = h2 - h1;
        // Brings the signed turn into -180..180: from 350 to 10 is -340, hence 20.
        if (deltaHueAngle > 180.0) deltaHueAngle -= 360.0;
        if (deltaHueAngle < -180.0) deltaHueAngle += 360.0;
    }
    // A length rather than an angle, so the same turn counts for less between dull colours.
    const double deltaH = 2.0 * std::sqrt(c1 * c2) * std::sin(radians(deltaHueAngle / 2.0));

    const double meanL = (first.lightness + second.lightness) / 2.0;
    const double meanC = (c1 + c2) / 2.0;
    // If one colour has no hue, its angle is 0 and the sum is simply the other's hue.
    double meanHue = h1 + h2;
    if (bothChromatic) {
        if (std::fabs(h1 - h2) <= 180.0) {
            meanHue = (h1 + h2) / 2.0;
        } else {
            // The mean must lie on the shorter arc: 350 and 20 give 5, 300 and 10 give 335, where
            // a plain average would point to the opposite side.
            meanHue = h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
        }
    }
    const double t = 1.0 - 0.17 * std::cos(radians(meanHue - 30.0)) +
                     0.24 * std::cos(radians(2.0 * meanHue)) + 0.32 * std::cos(radians(3.0 * meanHue + 6.0)) -
                     0.20 * std::cos(radians(4.0 * meanHue - 63.0));
    const double hueOffset = (meanHue - 275.0) / 25.0;
    // Greatest at hue 275, in the blues, and fading quickly on both sides.
    const double rotation = 30.0 * std::exp(-hueOffset * hueOffset);
    const double meanC7 = toThe7th(meanC);
    const double rc = 2.0 * std::sqrt(meanC7 / (meanC7 + pow25To7));
    const double lightnessOffset = (meanL - 50.0) * (meanL - 50.0);
    // Is 1 at mean lightness 50 and grows towards both ends, about 1.75 at 100, so lightness steps
    // weigh less there.
    const double sl = 1.0 + 0.015 * lightnessOffset / std::sqrt(20.0 + lightnessOffset);
    const double sc = 1.0 + 0.045 * meanC;
    const double sh = 1.0 + 0.015 * meanC * t;
    // `rotation` is at most 30 and `rc` below 2, so `rt` stays above -1.74. That keeps the sum
    // under the root below from going negative.
    const double rt = -std::sin(radians(2.0 * rotation)) * rc;
    const double l = deltaL / sl;
    const double c = deltaC / sc;
    const double h = deltaH / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

// Takes 16..255 only; a smaller number would index the cube levels below zero. The greys run from
// level 8 at 232 to 238 at 255.
Rgb8 xtermColour(int number) {
    if (number >= kFirstGrey) {
        const auto level = static_cast<std::uint8_t>(8 + 10 * (number - kFirstGrey));
        return {level, level, level};
    }
    static constexpr std::array<std::uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
    // The cube number is 36 * red + 6 * green + blue: 208 gives 192, so steps 5, 2, 0 and the
    // colour 255, 135, 0.
    const int cube = number - kFirstFixedColour;
    return {kCubeLevels[static_cast<std::size_t>(cube / 36)],
            kCubeLevels[static_cast<std::size_t>(cube / 6 % 6)],
            kCubeLevels[static_cast<std::size_t>(cube % 6)]};
}

std::uint8_t nearestXtermColour(Rgb8 colour) {
    static const Candidates candidates =
        candidatesOf(kFirstFixedColour, kColours - kFirstFixedColour, xtermColour);
    return nearestOf(candidates, colour, kHueKeepingAllowance);
}

// Ordered by terminal colour number: 1 adds red, 2 green, 4 blue, and 8 selects the brighter half.
const BasicColours kXtermBasicColours = {{{0, 0, 0},
                                          {205, 0, 0},
                                          {0, 205, 0},
                                          {205, 205, 0},
                                          {0, 0, 238},
                                          {205, 0, 205},
                                          {0, 205, 205},
                                          {229, 229, 229},
                                          {127, 127, 127},
                                          {255, 0, 0},
                                          {0, 255, 0},
                                          {255, 255, 0},
                                          {92, 92, 255},
                                          {255, 0, 255},
                                          {0, 255, 255},
                                          {255, 255, 255}}};

// Same order as above. Number 3 is brown here, its green halved, not a dark yellow.
const BasicColours kVgaBasicColours = {{{0, 0, 0},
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

namespace {

// With a count of 8 only the darker half can be chosen. The lambda's reference to `shown` is used
// only before candidatesOf returns.
Candidates basicCandidatesOf(const BasicColours& shown, int count) {
    return candidatesOf(0, count, [&shown](int number) { return shown[static_cast<std::size_t>(number)]; });
}

}  // namespace

// Works out the candidates anew each time; for a whole palette basicColoursOfPalette does so once.
std::uint8_t nearestBasicColour(Rgb8 colour, const BasicColours& shown, int count) {
    return nearestOf(basicCandidatesOf(shown, count), colour, kAnsiHueKeepingAllowance);
}

// Entry n of the result is the basic colour number for palette entry n, so a change of the palette
// or of `shown` calls for a new table.
std::array<std::uint8_t, 256> basicColoursOfPalette(const std::array<Rgb6, 256>& palette,
                                                    const BasicColours& shown, int count) {
    const Candidates candidates = basicCandidatesOf(shown, count);
    std::array<std::uint8_t, 256> table{};
    for (std::size_t colour = 0; colour < table.size(); ++colour)
        table[colour] = nearestOf(candidates, widenColour(palette[colour]), kAnsiHueKeepingAllowance);
    return table;
}

}  // namespace glow
