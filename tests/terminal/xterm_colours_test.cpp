// The colour difference, the choice of xterm colours, and the table the
// build made with it.

#include <gtest/gtest.h>

#include "platform/hosts/terminal/colour_choice.h"
#include "platform/hosts/terminal/xterm_colours.h"
#include "platform/screen/reference_data.h"

namespace glow {
namespace {

Rgb8 vgaColour(int number) { return widenColour(kDefaultPalette[static_cast<std::size_t>(number)]); }

bool isGrey(Rgb8 colour) { return colour.r == colour.g && colour.g == colour.b; }

// Pairs from the CIEDE2000 test data of Sharma, Wu and Dalal (2005), which
// reach the formula's hue wrap-around, its rotation term and near-greys.
TEST(XtermColours, Ciede2000MatchesThePublishedTestData) {
    struct Pair {
        Lab first, second;
        double difference;
    };
    const Pair pairs[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{50.0, 2.5, 0.0}, {61.0, -5.0, 29.0}, 22.8977},
        {{50.0, 2.5, 0.0}, {56.0, -27.0, -3.0}, 31.9030},
        {{50.0, 2.5, 0.0}, {58.0, 24.0, 15.0}, 19.4535},
        {{50.0, 2.5, 0.0}, {50.0, 3.1736, 0.5854}, 1.0000},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Pair& pair : pairs) {
        EXPECT_NEAR(ciede2000(pair.first, pair.second), pair.difference, 5e-5);
        EXPECT_NEAR(ciede2000(pair.second, pair.first), pair.difference, 5e-5) << "symmetric";
    }
    const Lab white = labOf({255, 255, 255});
    EXPECT_NEAR(white.lightness, 100.0, 1e-3);
    EXPECT_NEAR(white.a, 0.0, 1e-3);
    EXPECT_NEAR(white.b, 0.0, 1e-3);
}

TEST(XtermColours, NearestKeepsHueAndGreys) {
    struct Case {
        const char* what;
        Rgb8 colour;
        int expected;
    };
    const Case cases[] = {
        {"black", {0, 0, 0}, 16},
        {"white", {255, 255, 255}, 231},
        {"light grey: the grey ramp's 168", {170, 170, 170}, 248},
        {"brown (VGA 6): cube (175, 95, 0)", vgaColour(6), 130},
        {"light green (VGA 10): cube (95, 255, 95)", vgaColour(10), 83},
        {"the title's muted green legend (VGA 169): cube (95, 135, 95), not grey 59", vgaColour(169), 65},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearestXtermColour(c.colour), c.expected) << c.what;

    for (int colour = 0; colour < 256; ++colour) {
        const Rgb8 exact = vgaColour(colour);
        const Rgb8 shown = xtermColour(nearestXtermColour(exact));
        EXPECT_TRUE(!isGrey(exact) || isGrey(shown)) << "VGA grey " << colour << " gets a tint";
        // Never much worse than the nearest of all: a tint is kept only
        // where the xterm palette has it close by.
        double nearest = 1e9;
        for (int number = 16; number < 256; ++number)
            nearest = std::min(nearest, ciede2000(labOf(exact), labOf(xtermColour(number))));
        EXPECT_LE(ciede2000(labOf(exact), labOf(shown)), nearest + 4.0) << "VGA " << colour;
    }
}

// The table the build made for the default palette holds the nearest
// xterm colours, in the order of the colour numbers.
TEST(XtermColours, TheDefaultPalettesTableHoldsTheNearestColours) {
    for (int colour = 0; colour < 256; ++colour) {
        EXPECT_EQ(xtermColourOfDefaultPalette(static_cast<std::uint8_t>(colour)),
                  nearestXtermColour(vgaColour(colour)))
            << "VGA " << colour;
    }
}

// With 16 or 8 colours every colour the board offers stays visible on black
// and greys stay grey, whatever the terminal shows; on the Linux console,
// which shows the VGA's colours, the screen's own 16 (and the first 8) are
// exact.
TEST(XtermColours, BasicColoursKeepGlyphsVisibleAndTheVgaColoursExact) {
    constexpr int kVgaToAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (const BasicColours* terminal : {&kVgaBasicColours, &kXtermBasicColours}) {
        for (int count : {16, 8}) {
            const std::array<std::uint8_t, 256> table =
                basicColoursOfPalette(kDefaultPalette, *terminal, count);
            for (int colour = 0; colour < 256; ++colour) {
                const Rgb8 exact = vgaColour(colour);
                const int shown = table[static_cast<std::size_t>(colour)];
                ASSERT_LT(shown, count);
                EXPECT_EQ(shown, nearestBasicColour(exact, *terminal, count));
                const bool boardColour = (colour >= 1 && colour <= 15) || (colour >= 20 && colour <= 245);
                EXPECT_TRUE(!boardColour || shown != 0)
                    << "VGA " << colour << " vanishes on black in " << count;
                EXPECT_TRUE(!isGrey(exact) || isGrey((*terminal)[static_cast<std::size_t>(shown)]))
                    << "VGA grey " << colour << " tinted";
                if (terminal == &kVgaBasicColours && colour < 16 && kVgaToAnsi[colour] < count) {
                    EXPECT_EQ(shown, kVgaToAnsi[colour]) << "VGA " << colour << " in " << count;
                }
            }
        }
    }
    EXPECT_EQ(nearestBasicColour(vgaColour(6), kVgaBasicColours, 8), 3) << "brown, not yellow";
    EXPECT_EQ(nearestBasicColour(vgaColour(14), kVgaBasicColours, 16), 11) << "yellow";
}

// Chosen for the colours xterm shows, not for the VGA's: its colour 3 is a
// yellow, not brown, and its 7 a near-white, not a middle grey.
TEST(XtermColours, BasicColoursForWhatXtermShows) {
    const struct {
        const char* what;
        int colour, count, expected;
    } cases[] = {
        {"yellow in 8 colours: yellow, not green", 14, 8, 3},
        {"pure yellow", 44, 8, 3},
        {"light yellow", 68, 8, 3},
        {"brown: dark red, xterm's 3 being yellow", 6, 8, 1},
        {"yellow in 16", 14, 16, 11},
        {"the VGA's light grey in 16: xterm's middle grey 8, not its near-white 7", 7, 16, 8},
        {"a dark grey in 16: grey 8", 20, 16, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearestBasicColour(vgaColour(c.colour), kXtermBasicColours, c.count), c.expected) << c.what;
}

}  // namespace
}  // namespace glow
