/*
 * Builds a PNG in two steps that share no state: first the opening chunks and raw rows, then, once
 * those rows are deflated, the closing chunks.
 */
#include "platform/hosts/web/page_png.h"

#include "platform/boards/board_chunk.h"
#include "platform/boards/png_chunks.h"

namespace glow {

PagePictureParts pagePictureParts(const ScreenPixels& pixels, const std::array<Rgb8, 256>& palette,
                                  std::span<const std::uint8_t> boardChunk) {
    PagePictureParts parts;
    parts.head.assign(kPngSignature.begin(), kPngSignature.end());
    // Width and height take four bytes each, high byte first: a width of 320 would give 0, 0, 1,
    // 64. The height fills only its lowest byte, so it must stay below 256.
    const std::array<std::uint8_t, 13> header = {
        0, 0, kScreenWidth >> 8, kScreenWidth & 0xff, 0, 0, 0, kScreenHeight, 8, kIndexedColour, 0, 0, 0};
    appendPngChunk(parts.head, "IHDR", header);
    const std::array<std::uint8_t, 1> perceptual = {0};
    // PNG requires sRGB before PLTE, and PLTE before the image data.
    appendPngChunk(parts.head, "sRGB", perceptual);
    std::vector<std::uint8_t> entries;
    for (const Rgb8 colour : palette)
        entries.insert(entries.end(), {colour.r, colour.g, colour.b});
    appendPngChunk(parts.head, "PLTE", entries);
    if (!boardChunk.empty()) appendPngChunk(parts.head, kBoardChunkName, boardChunk);
    parts.rows.reserve(static_cast<std::size_t>(kScreenWidth + 1) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        // Filter type 0 means unfiltered, so the palette indices follow unchanged.
        parts.rows.push_back(0);
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(pixelIndex(0, y));
        parts.rows.insert(parts.rows.end(), row, row + kScreenWidth);
    }
    return parts;
}

std::vector<std::uint8_t> pagePictureEnd(std::span<const std::uint8_t> deflatedRows) {
    std::vector<std::uint8_t> end;
    appendPngChunk(end, "IDAT", deflatedRows);
    appendPngChunk(end, "IEND", {});
    return end;
}

}  // namespace glow
