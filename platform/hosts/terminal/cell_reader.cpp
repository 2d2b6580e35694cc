#include "platform/hosts/terminal/cell_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <unordered_map>

#include "platform/screen/reference_data.h"

namespace glow {
namespace {

// A cell's pattern: bit 63 is its top-left pixel, bit 0 its bottom-right,
// the same layout as a glyph's eight row bytes read as one number.
using Pattern = std::uint64_t;

Pattern patternOfGlyph(const Glyph& glyph) {
    Pattern pattern = 0;
    for (std::uint8_t rowBits : glyph)
        pattern = (pattern << 8) | rowBits;
    return pattern;
}

// The glyph codes to try, in the order in which one is preferred over
// another of the same pattern: printable codes before the graphics of 1..31,
// the blanks 0 and 255 last.
std::array<std::uint8_t, 256> glyphPreferenceOrder() {
    std::array<std::uint8_t, 256> order{};
    std::size_t at = 0;
    for (int code = 32; code <= 254; ++code)
        order[at++] = static_cast<std::uint8_t>(code);
    for (int code = 1; code <= 31; ++code)
        order[at++] = static_cast<std::uint8_t>(code);
    order[at++] = 255;
    order[at++] = 0;
    return order;
}

const std::array<std::uint8_t, 256>& preferenceOrder() {
    static const auto order = glyphPreferenceOrder();
    return order;
}

const std::unordered_map<Pattern, std::uint8_t>& glyphOfPattern() {
    static const auto table = [] {
        std::unordered_map<Pattern, std::uint8_t> byPattern;
        for (std::uint8_t code : preferenceOrder())
            byPattern.emplace(patternOfGlyph(kGlyphs[code]), code);
        return byPattern;
    }();
    return table;
}

std::uint8_t closestGlyph(Pattern pattern) {
    std::uint8_t best = 32;
    int bestDistance = 65;
    for (std::uint8_t code : preferenceOrder()) {
        const int distance = std::popcount(pattern ^ patternOfGlyph(kGlyphs[code]));
        if (distance < bestDistance) {
            best = code;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

CellLook readCell(const ScreenPixels& pixels, int column, int row) {
    return readBlock(pixels.data() + pixelIndex((column - 1) * kCellSize, (row - 1) * kCellSize),
                     kScreenWidth);
}

CellLook readBlock(const ColourNumber* topLeft, std::size_t stride) {
    std::array<ColourNumber, 64> cell{};
    // The colours in the cell with their pixel counts; at most 64 of them.
    std::array<ColourNumber, 64> colours{};
    std::array<int, 64> counts{};
    std::size_t coloursUsed = 0;
    for (std::size_t at = 0; at < cell.size(); ++at) {
        constexpr auto kSide = static_cast<std::size_t>(kCellSize);
        const std::size_t y = at / kSide;
        const std::size_t x = at % kSide;
        const ColourNumber colour = topLeft[y * stride + x];
        cell[at] = colour;
        std::size_t known = 0;
        while (known < coloursUsed && colours[known] != colour)
            ++known;
        if (known == coloursUsed) colours[coloursUsed++] = colour;
        ++counts[known];
    }
    const auto patternOf = [&](auto isSet) {
        Pattern pattern = 0;
        for (ColourNumber colour : cell)
            pattern = (pattern << 1) | (isSet(colour) ? 1u : 0u);
        return pattern;
    };
    // The commonest colour is the background, the commonest of the others
    // the foreground; of two as common, the lower colour number (black
    // first).
    const auto commoner = [&](std::size_t a, std::size_t b) {
        return counts[a] > counts[b] || (counts[a] == counts[b] && colours[a] < colours[b]);
    };
    std::size_t backgroundAt = 0;
    for (std::size_t i = 1; i < coloursUsed; ++i) {
        if (commoner(i, backgroundAt)) backgroundAt = i;
    }
    const ColourNumber background = colours[backgroundAt];
    if (coloursUsed == 1) return {32, background, background};
    std::size_t foregroundAt = backgroundAt == 0 ? 1 : 0;
    for (std::size_t i = 0; i < coloursUsed; ++i) {
        if (i != backgroundAt && commoner(i, foregroundAt)) foregroundAt = i;
    }
    const ColourNumber foreground = colours[foregroundAt];

    if (coloursUsed == 2) {
        // A glyph on black before all else; else the glyph in whichever of
        // the two colours makes one.
        std::array<std::pair<ColourNumber, ColourNumber>, 2> tries = {std::pair{foreground, background},
                                                                      std::pair{background, foreground}};
        if (foreground == 0) std::swap(tries[0], tries[1]);
        const auto& table = glyphOfPattern();
        for (const auto& [ink, paper] : tries) {
            const auto found = table.find(patternOf([ink = ink](ColourNumber c) { return c == ink; }));
            if (found != table.end()) return {found->second, ink, paper};
        }
    }
    const Pattern pattern = patternOf([background](ColourNumber c) { return c != background; });
    return {closestGlyph(pattern), foreground, background};
}

}  // namespace glow
