/*
 * Checks that the picture the web page makes of a board matches the desktop's. pagePicture does
 * the browser's part with zlib; the test then reads the board back from the result and compares
 * palette and decoded pixels with those of encodePixelsPng.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "platform/boards/board_chunk.h"
#include "platform/boards/png_chunks.h"
#include "platform/hosts/posix/board_file.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/hosts/web/page_png.h"
#include "platform/screen/reference_data.h"
#include "tests/boards.h"

namespace glow {
namespace {

// The page's picture as the browser finishes it: the rows deflated, the
// parts joined.
std::vector<std::uint8_t> pagePicture(const Board& board) {
    const PagePictureParts parts =
        pagePictureParts(test::drawnBoard(board), widenPalette(kDefaultPalette), boardChunkData(board));
    // compressBound gives room for the worst case. compress then overwrites size with the length
    // it wrote, and the resize below cuts the spare bytes, which would otherwise end up in the
    // picture.
    uLongf size = compressBound(static_cast<uLong>(parts.rows.size()));
    std::vector<std::uint8_t> deflated(size);
    EXPECT_EQ(compress(deflated.data(), &size, parts.rows.data(), static_cast<uLong>(parts.rows.size())),
              Z_OK);
    deflated.resize(size);
    std::vector<std::uint8_t> png = parts.head;
    const std::vector<std::uint8_t> end = pagePictureEnd(deflated);
    png.insert(png.end(), end.begin(), end.end());
    return png;
}

TEST(PagePictures, AreTheDesktopsPicturesOfTheScreenAndBoard) {
    for (const auto& [name, board] : test::sampleBoards()) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> png = pagePicture(board);
        EXPECT_EQ(boardOfPng(png), board);
        const std::vector<std::uint8_t> desktop = encodePixelsPng(test::drawnBoard(board), kDefaultPalette);
        // Decoded pixels are compared, not file bytes, which may differ while the picture is the
        // same.
        const PixelsToDecode pagePixels = pixelsToDecode(partsOfPng(png));
        const PixelsToDecode desktopPixels = pixelsToDecode(partsOfPng(desktop));
        EXPECT_EQ(pagePixels.palette, desktopPixels.palette);
        EXPECT_EQ(decodePixels(pagePixels).rgba, decodePixels(desktopPixels).rgba);
    }
}

}  // namespace
}  // namespace glow
