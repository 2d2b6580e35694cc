#include "platform/hosts/web/page_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/boards/ansi_art.h"
#include "platform/boards/board_chunk.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/screen/reference_data.h"
#include "tests/boards.h"

namespace glow {
namespace {

using test::drawnBoard;

std::vector<std::uint8_t> pictureOf(const Board& board, bool withChunk) {
    return encodePixelsPng(drawnBoard(board), kDefaultPalette,
                           withChunk ? std::optional(board) : std::nullopt);
}

std::vector<std::uint8_t> rgbaOf(const Board& board) {
    const ScreenPixels pixels = drawnBoard(board);
    const auto palette = widenPalette(kDefaultPalette);
    std::vector<std::uint8_t> rgba;
    for (const std::uint8_t number : pixels) {
        const Rgb8 colour = palette[number];
        rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, 255});
    }
    return rgba;
}

std::string refusal(const std::vector<std::uint8_t>& bytes) {
    try {
        boardOfPageFile(bytes);
    } catch (const BoardFormatError& error) {
        return error.what();
    }
    return "(opened)";
}

TEST(PageFiles, PicturesWithTheBoardChunkGiveTheirBoardExactly) {
    for (const auto& [name, board] : test::sampleBoards()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(boardOfPageFile(pictureOf(board, true)), board);
    }
}

TEST(PageFiles, PicturesWithoutTheChunkAreReadFromTheirPixels) {
    const Board board = test::stripesBoard();
    EXPECT_EQ(boardOfPageFile(pictureOf(board, false)), std::nullopt);
    EXPECT_EQ(boardOfDecodedPicture(rgbaOf(board), 320, 200), board);
    EXPECT_THROW(boardOfDecodedPicture(rgbaOf(board), 200, 320), BoardFormatError);
}

TEST(PageFiles, AnsiArtGivesItsBoard) {
    const Board board = test::randomBoard(7);
    const std::string art = ansiArtOfBoard(board, "20261221");
    EXPECT_EQ(boardOfPageFile({reinterpret_cast<const std::uint8_t*>(art.data()), art.size()}), board);
}

TEST(PageFiles, WhatCannotBeReadSaysWhy) {
    const std::vector<std::uint8_t> picture = pictureOf(test::cornersBoard(), true);
    std::vector<std::uint8_t> otherSize = picture;
    otherSize[16 + 3] = 100;  // IHDR's width, low byte: 320 becomes 356
    std::vector<std::uint8_t> damagedChunk = picture;
    const auto chunk =
        std::search(damagedChunk.begin(), damagedChunk.end(), kBoardChunkName, kBoardChunkName + 4);
    ASSERT_NE(chunk, damagedChunk.end());
    chunk[10] ^= 1;
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string cause;
    } kCases[] = {
        {"empty", {}, "the file is empty"},
        {"cut", {picture.begin(), picture.begin() + 40}, "the picture is cut short"},
        {"other size", otherSize, "the picture is 356 x 200 pixels, not 320 x 200"},
        {"damaged chunk", damagedChunk, "the board chunk is damaged (its CRC does not match)"},
        {"too large", std::vector<std::uint8_t>(kLargestPageFile + 1, 'A'),
         "the file is too large for a board"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(c.bytes), c.cause);
    }
}

}  // namespace
}  // namespace glow
