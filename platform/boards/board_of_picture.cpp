#include "platform/boards/board_of_picture.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/screen/screen.h"

namespace glow {
namespace {

using CellNumbers = std::array<std::uint8_t, 64>;

// Each glyph pattern with pixels by its lowest code in 33..255; the patterns
// are the glyph's 8 rows, the top row in the high byte.
const std::unordered_map<std::uint64_t, std::uint8_t>& glyphsByPattern() {
    static const auto patterns = [] {
        std::unordered_map<std::uint64_t, std::uint8_t> map;
        for (int code = 255; code >= 33; --code) {
            std::uint64_t pattern = 0;
            for (const std::uint8_t bits : kGlyphs[static_cast<std::size_t>(code)])
                pattern = (pattern << 8) | bits;
            if (pattern != 0) map[pattern] = static_cast<std::uint8_t>(code);
        }
        return map;
    }();
    return patterns;
}

// The colour number a colour of the picture stands for: 0 for black, else
// the lowest board colour that shows it, else the lowest colour number.
std::optional<std::uint8_t> colourNumberOf(Rgb8 colour) {
    static const std::array<Rgb8, 256> palette = widenPalette(kDefaultPalette);
    if (colour == Rgb8{0, 0, 0}) return 0;
    std::optional<std::uint8_t> any;
    for (int number = 1; number <= 255; ++number) {
        if (palette[static_cast<std::size_t>(number)] != colour) continue;
        if (isBoardColour(number)) return static_cast<std::uint8_t>(number);
        if (!any) any = static_cast<std::uint8_t>(number);
    }
    return any;
}

// A glyph in one board colour on black, if the cell shows one.
std::optional<BoardCell> cellShown(const CellNumbers& numbers) {
    std::uint8_t colour = 0;
    std::uint64_t pattern = 0;
    for (const std::uint8_t number : numbers) {
        pattern <<= 1;
        if (number == 0) continue;
        if (colour == 0) colour = number;
        if (number != colour) return std::nullopt;
        pattern |= 1;
    }
    if (colour == 0) return BoardCell{};
    if (!isBoardColour(colour)) return std::nullopt;
    const auto found = glyphsByPattern().find(pattern);
    if (found == glyphsByPattern().end()) return std::nullopt;
    return BoardCell{found->second, colour};
}

// Written out by hand: snprintf would bring the whole of printf, floating
// point included, into the page.
std::string hexColour(Rgb8 colour) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text = "#";
    for (const std::uint8_t channel : {colour.r, colour.g, colour.b}) {
        text += kDigits[channel >> 4U];
        text += kDigits[channel & 15U];
    }
    return text;
}

}  // namespace

Board boardOfPicture(const PicturePixels& picture) {
    constexpr std::size_t kPixels = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;
    if (picture.colours.size() != kPixels ||
        (!picture.colourNumbers.empty() && picture.colourNumbers.size() != kPixels)) {
        throw BoardFormatError("the picture is not of 320 x 200 pixels");
    }
    Board board;
    for (int row = 1; row <= kBoardRows; ++row) {
        for (int column = 1; column <= kBoardColumns; ++column) {
            CellNumbers numbers{};
            std::size_t at = 0;
            for (int y = (row - 1) * 8; y < row * 8; ++y) {
                for (int x = (column - 1) * 8; x < column * 8; ++x) {
                    const std::size_t pixel = pixelIndex(x, y);
                    if (!picture.colourNumbers.empty()) {
                        numbers[at++] = picture.colourNumbers[pixel];
                        continue;
                    }
                    const auto number = colourNumberOf(picture.colours[pixel]);
                    if (!number) {
                        throw BoardFormatError("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                               ") has the colour " + hexColour(picture.colours[pixel]) +
                                               ", which is not in the VGA palette");
                    }
                    numbers[at++] = *number;
                }
            }
            auto cell = cellShown(numbers);
            if (!cell) {
                // The cursor block xor-ed over the cell: take it away.
                for (auto& number : numbers)
                    number ^= 15;
                cell = cellShown(numbers);
            }
            if (!cell) {
                throw BoardFormatError("cell (" + std::to_string(column) + ", " + std::to_string(row) +
                                       ") shows no glyph of the character set in one of the board's colours");
            }
            board.at(column, row) = *cell;
        }
    }
    return board;
}

}  // namespace glow
