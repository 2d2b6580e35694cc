/*
 * Compares the built-in glyph and palette tables with text files in GLOW_REFERENCE_DIR, where the
 * entry line at position N describes table entry N. The two fixture tests are skipped when the
 * font file is absent. The last test needs no files and checks a few known entries and the
 * widening of colour levels.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/screen/reference_data.h"

namespace glow {
namespace {

// The entry lines of a reference file, its '#' header left out.
std::vector<std::string> entryLines(const std::filesystem::path& path) {
    // A file that cannot be opened gives no lines, which the callers' size checks then report.
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

class ReferenceData : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(folder / "font8x8.txt")) {
            GTEST_SKIP() << "no reference files at " << folder;
        }
    }
    const std::filesystem::path folder = GLOW_REFERENCE_DIR;
};

TEST_F(ReferenceData, GlyphsEqualTheReferenceFont) {
    const auto lines = entryLines(folder / "font8x8.txt");
    // This has to stop the test, since the loop below indexes lines up to 255.
    ASSERT_EQ(lines.size(), 256u);
    for (std::size_t code = 0; code < 256; ++code) {
        std::istringstream in(lines[code]);
        for (std::size_t row = 0; row < 8; ++row) {
            // Read as unsigned because extracting into an 8-bit type would take one character, not
            // a hexadecimal number.
            unsigned value = 0;
            in >> std::hex >> value;
            ASSERT_EQ(kGlyphs[code][row], value) << "glyph " << code << " row " << row;
        }
    }
}

TEST_F(ReferenceData, PaletteEqualsTheReferencePalette) {
    const auto lines = entryLines(folder / "vga-palette.txt");
    ASSERT_EQ(lines.size(), 256u);
    for (std::size_t index = 0; index < 256; ++index) {
        std::istringstream in(lines[index]);
        unsigned r = 0, g = 0, b = 0;
        in >> r >> g >> b;
        ASSERT_EQ(kDefaultPalette[index], (Rgb6{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                static_cast<std::uint8_t>(b)}))
            << "entry " << index;
    }
}

TEST(ReferenceFacts, KnownGlyphsAndColours) {
    for (auto row : kGlyphs[219])
        EXPECT_EQ(row, 0xff);
    for (auto row : kGlyphs[32])
        EXPECT_EQ(row, 0);
    for (auto row : kGlyphs[255])
        EXPECT_EQ(row, 0);
    EXPECT_EQ(kDefaultPalette[6], (Rgb6{42, 21, 0}));
    EXPECT_EQ(kDefaultPalette[15], (Rgb6{63, 63, 63}));
    EXPECT_EQ(kDefaultPalette[143], (Rgb6{17, 28, 14}));
    // Widening maps 0..63 onto 0..255, so 21 becomes 21 * 255 / 63 = 85 and 42 becomes 170.
    EXPECT_EQ(widenLevel(63), 255);
    EXPECT_EQ(widenLevel(21), 85);
    EXPECT_EQ(widenLevel(0), 0);
    EXPECT_EQ(widenPalette(kDefaultPalette)[6], (Rgb8{170, 85, 0}));
}

}  // namespace
}  // namespace glow
