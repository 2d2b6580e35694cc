#include "platform/hosts/web/page_boards.h"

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
        const PixelsToDecode pagePixels = pixelsToDecode(partsOfPng(png));
        const PixelsToDecode desktopPixels = pixelsToDecode(partsOfPng(desktop));
        EXPECT_EQ(pagePixels.palette, desktopPixels.palette);
        EXPECT_EQ(decodePixels(pagePixels).rgba, decodePixels(desktopPixels).rgba);
    }
}

TEST(KeptBoards, TheNewestOtherBoardIsOfferedAndNewerDamageNamed) {
    Board first, second;
    first.at(1, 1) = {65, 4};
    second.at(2, 2) = {66, 5};
    const auto entry = [](const Board& board, std::int64_t at) {
        return KeptBoardEntry{boardChunkData(board), at};
    };
    const KeptBoardEntry damaged{std::vector<std::uint8_t>{1, 10, 10}, 3000};
    const KeptBoardEntry unreadable{std::nullopt, 3000};

    KeptBoardOffer offer = newestKeptBoard({entry(first, 1000), entry(second, 2000)}, Board{});
    EXPECT_EQ(offer.board, second);
    EXPECT_EQ(offer.keptAtMs, 2000);
    // The board on the screen is never offered back.
    EXPECT_EQ(newestKeptBoard({entry(first, 1000), entry(second, 2000)}, second).board, first);

    offer = newestKeptBoard({entry(first, 1000), damaged}, Board{});
    EXPECT_EQ(offer.board, first);
    EXPECT_EQ(offer.damage, "the board chunk holds a board of 10 x 10 cells, not 40 x 23");
    EXPECT_NE(keptBoardNotice("Offered ", offer).find("is damaged"), std::string::npos);

    offer = newestKeptBoard({entry(first, 4000), unreadable}, Board{});
    EXPECT_EQ(offer.board, first);
    EXPECT_EQ(offer.damage, std::nullopt) << "damage older than the board offered";
    EXPECT_EQ(keptBoardNotice("Offered ", offer).rfind("Offered ", 0), 0U);

    offer = newestKeptBoard({unreadable}, Board{});
    EXPECT_EQ(offer.board, std::nullopt);
    EXPECT_EQ(offer.damage, "it cannot be read");
    EXPECT_EQ(keptBoardNotice("Offered ", offer).rfind("A kept board (", 0), 0U);
}

}  // namespace
}  // namespace glow
