#pragma once

// The page's saved picture, an 8-bit indexed PNG with all 256 palette
// entries and the board chunk, made here but for the deflating of its rows,
// which the browser does (CompressionStream): the page joins the head, the
// deflated rows and the end and knows nothing of chunks or their CRCs.
// Plain C++, also built natively for the tests.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/screen/reference_data.h"
#include "platform/screen/screen.h"

namespace glow {

struct PagePictureParts {
    // The signature and the chunks before the image data: the header, sRGB,
    // the palette, the board chunk where `boardChunk` is not empty.
    std::vector<std::uint8_t> head;
    // The rows to deflate, each after its filter byte 0.
    std::vector<std::uint8_t> rows;
};

PagePictureParts pagePictureParts(const ScreenPixels& pixels, const std::array<Rgb8, 256>& palette,
                                  std::span<const std::uint8_t> boardChunk);

// The image data chunk of the deflated rows (a zlib stream) and IEND.
std::vector<std::uint8_t> pagePictureEnd(std::span<const std::uint8_t> deflatedRows);

}  // namespace glow
