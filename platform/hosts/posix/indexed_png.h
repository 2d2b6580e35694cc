#pragma once

// The screen as an 8-bit indexed PNG: pixel values are colour numbers and the
// palette chunk holds all 256 entries, widened from 6 to 8 bits. Encoding
// works in memory, so that a picture is encoded once however many names are
// tried for its file. Pictures are read back by board_file.h.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/boards/board.h"
#include "platform/boards/png_chunks.h"
#include "platform/screen/screen.h"

namespace glow {

class PngError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using PngBytes = std::vector<std::uint8_t>;

// The whole PNG file; with a board, its values in the board chunk
// (platform/boards/board_chunk.h) before the image data. Throws PngError.
PngBytes encodeScreenPng(const Screen& screen, const std::optional<Board>& board = std::nullopt);
PngBytes encodePixelsPng(const ScreenPixels& pixels, const std::array<Rgb6, 256>& palette,
                         const std::optional<Board>& board = std::nullopt);

// The one PNG decoder of the native programs: the pixels of a picture made
// ready by platform/boards/png_chunks.h, four bytes (RGBA) a pixel, row by
// row. Throws BoardFormatError.
struct DecodedPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};
DecodedPixels decodePixels(const PixelsToDecode& picture);

// An 8-bit indexed PNG file as its colour numbers and palette (the tests and
// benchmarks compare pictures with it). Throws PngError.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row by row
    std::vector<std::array<std::uint8_t, 3>> palette;
};
IndexedImage readIndexedPng(const std::string& path);

}  // namespace glow
