// Boards opened from pictures: exactly from the board chunk, from the pixels
// where a picture has none, and a clear error for a file that is no board.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "app/program_board.h"
#include "app/scripted_run.h"
#include "platform/boards/ansi_art.h"
#include "platform/boards/board_chunk.h"
#include "platform/boards/board_files.h"
#include "platform/boards/png_chunks.h"
#include "platform/hosts/posix/board_file.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/screen/reference_data.h"
#include "tests/boards.h"
#include "tests/posix/temporary_folder.h"
#include "tests/scenario.h"

namespace glow {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The stream closes on return, so the bytes are in the file before a reader opens it. An empty
// vector leaves an empty file, which the refusal test uses.
void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Without the chunk a reader has only the pixels to go by, so the flag chooses which way of
// reading a test exercises.
Bytes pngOf(const Board& board, bool withChunk) {
    return encodePixelsPng(test::drawnBoard(board), kDefaultPalette,
                           withChunk ? std::optional<Board>(board) : std::nullopt);
}

// A picture as other programs write it, by libpng's simplified interface.
Bytes otherPng(const std::vector<std::uint8_t>& pixels, int width, int height, std::uint32_t format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    // This is an upper bound for the buffer; the write call replaces it with the size really used,
    // and the resize below cuts the rest off.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    Bytes bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

// The screen as a screenshot tool saves it: RGB, no palette.
Bytes rgbPngOf(const ScreenPixels& screen) {
    // Only the RGB values go into the picture, so colour numbers that share a value, such as 15
    // and 31, can no longer be told apart.
    const auto palette = widenPalette(kDefaultPalette);
    std::vector<std::uint8_t> rgb;
    for (const ColourNumber pixel : screen)
        rgb.insert(rgb.end(), {palette[pixel].r, palette[pixel].g, palette[pixel].b});
    return otherPng(rgb, kScreenWidth, kScreenHeight, PNG_FORMAT_RGB);
}

Board readBack(const Bytes& bytes) {
    const TemporaryFolder folder;
    writeBytes(folder.path() / "board.png", bytes);
    return readBoardFile(folder.path() / "board.png").board;
}

// Where the chunk's data starts in a picture that has one.
std::size_t chunkDataAt(const Bytes& png) {
    // Starts after the 8-byte PNG signature and tries every byte offset as a chunk start: 4 bytes
    // of length, 4 of name, then the data. The loop bound keeps the compared name inside the
    // picture.
    for (std::size_t at = 8; at + 8 < png.size(); ++at) {
        if (std::memcmp(&png[at + 4], kBoardChunkName, 4) == 0) return at + 8;
    }
    ADD_FAILURE() << "no board chunk";
    return 0;
}

// Sets the CRC of the chunk whose data starts at `dataAt` to match again.
void mendChunkCrc(Bytes& png, std::size_t dataAt, std::size_t dataSize) {
    // A PNG chunk's CRC covers its name and data but not its length, hence the start 4 bytes
    // before the data and the 4 added to the size.
    const uLong crc = crc32(0L, &png[dataAt - 4], static_cast<uInt>(dataSize + 4));
    // PNG stores the CRC with its high byte first: the shifts run 24, 16, 8, 0.
    for (int i = 0; i < 4; ++i)
        png[dataAt + dataSize + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

TEST(BoardChunk, PicturesGiveTheirBoardExactly) {
    for (const auto& [name, board] : test::sampleBoards()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readBack(pngOf(board, true)), board);
    }
    // Look-alikes too: glyph 255 and colour 31 show as glyph 32 and colour 15.
    Board lookAlikes;
    lookAlikes.at(1, 1) = {255, 40};
    lookAlikes.at(2, 1) = {65, 31};
    // A blank glyph shows nothing of its colour, so the 100 can come back only from the chunk.
    lookAlikes.at(3, 1) = {32, 100};
    EXPECT_EQ(readBack(pngOf(lookAlikes, true)), lookAlikes);
}

TEST(BoardChunk, OtherProgramsStillReadThePicture) {
    const Board board = test::randomBoard(3);
    const TemporaryFolder folder;
    writeBytes(folder.path() / "board.png", pngOf(board, true));
    const IndexedImage image = readIndexedPng((folder.path() / "board.png").string());
    const ScreenPixels drawn = test::drawnBoard(board);
    EXPECT_EQ(image.width, kScreenWidth);
    EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), drawn.begin()));
}

// The board a picture of `board` shows: the cells that look alike (glyphs
// without pixels, colours 15 and 31 where only the colour is known) as the
// editor's first choice.
Board seenAs(Board board, bool onlyColours) {
    for (BoardCell& cell : board.cells) {
        // A blank's colour cannot be seen, so the whole cell goes back to the default: {32, 100}
        // and {255, 40} both become {32, 15}.
        if (cell.glyph == 255 || cell.glyph == 32) cell = {};
        if (onlyColours && cell.colour == 31) cell.colour = 15;
    }
    return board;
}

TEST(BoardOfPicture, ReadsWhatThePixelsShow) {
    for (const auto& [name, board] : test::sampleBoards()) {
        SCOPED_TRACE(name);
        const ScreenPixels drawn = test::drawnBoard(board);
        const Board indexed = readBack(pngOf(board, false));
        EXPECT_EQ(indexed, seenAs(board, false));
        // The board read may differ from the one drawn, but drawing it again has to give the same
        // pixels.
        EXPECT_TRUE(test::screensEqual(test::drawnBoard(indexed), drawn, "indexed-" + name));
        EXPECT_EQ(readBack(rgbPngOf(drawn)), seenAs(board, true));
    }
}

TEST(BoardOfPicture, LookAlikesAreTheEditorsOwnChoice) {
    Board board;
    board.at(1, 1) = {255, 40};  // no pixels: blank
    board.at(2, 1) = {32, 100};
    board.at(3, 1) = {65, 31};  // white as 15 in RGB, as itself in an indexed picture
    const Board indexed = readBack(pngOf(board, false));
    EXPECT_EQ(indexed.at(1, 1), (BoardCell{32, 15}));
    EXPECT_EQ(indexed.at(2, 1), (BoardCell{32, 15}));
    EXPECT_EQ(indexed.at(3, 1), (BoardCell{65, 31}));
    EXPECT_EQ(readBack(rgbPngOf(test::drawnBoard(board))).at(3, 1), (BoardCell{65, 15}));
}

// A picture saved in the editor shows the cursor block over the current
// cell: the cell under it is read.
TEST(BoardOfPicture, TakesTheCursorBlockAway) {
    Board board = test::stripesBoard();
    Script script = parseScript("0.20 key Enter\n1.60 snapshot block\n");
    script.keys.push_back({110, {}, std::make_shared<const Gesture>(openedBoard(board))});
    for (const char* key : {"\0M", "\0M", "\0P"})
        script.keys.push_back({120, KeyText(key, 2), nullptr});
    ScriptedRun run(std::move(script));
    Bytes picture;
    run.host().onSnapshot([&](const ScriptedSnapshot&, const Screen& screen) {
        picture = encodeScreenPng(screen);
        EXPECT_NE(test::cellPixels(screen.pixels(), 3, 2), test::cellPixels(test::drawnBoard(board), 3, 2));
    });
    run.run();
    EXPECT_EQ(readBack(picture), board);
}

TEST(BoardFile, RefusesWhatIsNoBoardInOneLine) {
    const TemporaryFolder folder;
    const auto path = [&](const char* name) { return folder.path() / name; };
    std::filesystem::create_directory(path("folder.png"));
    writeBytes(path("empty.png"), {});
    writeBytes(path("binary.ans"), {0x7f, 'E', 'L', 'F', 0, 1, 2, 3});
    writeBytes(path("small.png"), otherPng(std::vector<std::uint8_t>(16 * 8), 16, 8, PNG_FORMAT_GRAY));
    const Bytes good = pngOf(test::randomBoard(4), true);
    writeBytes(path("cut.png"),
               Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)));
    Bytes corrupt = good;
    corrupt[chunkDataAt(corrupt) + 100] ^= 0x40;  // the CRC no longer matches
    writeBytes(path("corrupt.png"), corrupt);
    Bytes outOfRange = good;
    outOfRange[chunkDataAt(outOfRange) + 3 + 2 * 45] = 20;  // cell (6, 2)'s glyph
    mendChunkCrc(outOfRange, chunkDataAt(outOfRange), kBoardChunkSize);
    writeBytes(path("range.png"), outOfRange);
    Bytes newer = good;
    newer[chunkDataAt(newer)] = 2;
    mendChunkCrc(newer, chunkDataAt(newer), kBoardChunkSize);
    writeBytes(path("newer.png"), newer);
    ScreenPixels noise{};
    noise[pixelIndex(9, 17)] = 4;
    noise[pixelIndex(10, 17)] = 5;
    writeBytes(path("noise.png"), encodePixelsPng(noise, kDefaultPalette));
    std::vector<std::uint8_t> offPalette(static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 3);
    offPalette[3 * pixelIndex(20, 30)] = 1;
    writeBytes(path("colour.png"), otherPng(offPalette, kScreenWidth, kScreenHeight, PNG_FORMAT_RGB));

    const struct {
        const char* file;
        const char* cause;
    } cases[] = {
        {"missing.png", "no such file"},
        {"folder.png", "a folder"},
        {"empty.png", "empty"},
        {"binary.ans", "neither a PNG picture nor ANSI art"},
        {"small.png", "16 x 8 pixels, not of the 320 x 200 screen"},
        {"cut.png", "cut short"},
        {"corrupt.png", "damaged"},
        {"range.png", "cell (6, 2) glyph 20 in colour"},
        {"newer.png", "version 2"},
        {"noise.png", "cell (2, 3) shows no glyph"},
        {"colour.png", "pixel (20, 30) has the colour #010000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            readBoardFile(path(c.file));
            ADD_FAILURE() << "read";
        } catch (const BoardFileError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind(path(c.file).string() + ": ", 0), 0U) << message;
            EXPECT_NE(message.find(c.cause), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
    // A name that could act on a terminal is shown escaped.
    try {
        readBoardFile(path("x\x1b[2J\x1b[41m.png"));
        ADD_FAILURE() << "read";
    } catch (const BoardFileError& error) {
        EXPECT_EQ(error.what(), "'" + folder.path().string() + "/x\\x1b[2J\\x1b[41m.png': no such file");
    }
}

// How a host reads a file: a board or the words that refuse it.
struct HostReading {
    std::optional<Board> board;
    std::string refusal;
};

HostReading onTheDesktop(const std::filesystem::path& path) {
    try {
        return {readBoardFile(path).board, {}};
    } catch (const BoardFileError& error) {
        return {std::nullopt, error.what()};
    }
}

// The page's way: the bytes to the rule, a picture's pixels decoded outside
// it (by the browser in the page; here by libpng).
HostReading inThePage(const Bytes& bytes, const std::string& name) {
    try {
        const FileContent content = readBoardFileBytes(bytes);
        if (const auto* reading = std::get_if<BoardReading>(&content)) return {reading->board, {}};
        const auto& picture = std::get<PixelsToDecode>(content);
        const DecodedPixels decoded = decodePixels(picture);
        return {boardOfDecodedPixels(picture, decoded.rgba, decoded.width, decoded.height).board, {}};
    } catch (const BoardFormatError& error) {
        return {std::nullopt, refusalOfFile(name, error)};
    }
}

Bytes withChunk(Bytes png, std::string_view name, const Bytes& data) {
    Bytes chunk;
    appendPngChunk(chunk, name, data);
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // after the signature and IHDR
    return png;
}

// One rule for every host: the same file gives the same board, or the same
// cause, on the desktop and in the page.
TEST(BoardFileRule, TheDesktopAndThePageReadEveryFileAlike) {
    Board white;
    white.at(1, 1) = {65, 31};
    white.at(2, 1) = {219, 31};
    const Bytes jpeg = {0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F', 0};
    Bytes largeJpeg = jpeg;
    largeJpeg.resize(2 * kLargestBoardFile);
    const auto text = [](std::string_view art) { return Bytes(art.begin(), art.end()); };
    Bytes longChunk = boardChunkData(Board{});
    longChunk.resize(900'000, 32);
    const std::string kOwnKinds = "; the editor opens its own PNG pictures and ANSI art";
    const struct {
        const char* name;
        Bytes bytes;
        std::optional<Board> board;
        std::string cause;  // or, for a file of another kind, what follows its name
    } cases[] = {
        {"white.png", pngOf(white, false), white, ""},
        {"chunk.png", pngOf(test::randomBoard(8), true), test::randomBoard(8), ""},
        {"art.ans", text(ansiArtOfBoard(test::randomBoard(9), "20270101")), test::randomBoard(9), ""},
        {"photo.jpg", jpeg, std::nullopt, " is a JPEG picture" + kOwnKinds},
        {"large.jpg", largeJpeg, std::nullopt, " is a JPEG picture" + kOwnKinds},
        {"anim.gif", text(std::string("GIF89a\x01\0\x01\0", 10)), std::nullopt,
         " is a GIF picture" + kOwnKinds},
        {"pic.webp", text(std::string("RIFF\x24\0\0\0WEBPVP8 ", 16)), std::nullopt,
         " is a WebP picture" + kOwnKinds},
        {"paper.pdf", text("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"), std::nullopt, " is a PDF document" + kOwnKinds},
        {"huge-chunk.png", withChunk(pngOf(Board{}, false), kBoardChunkName, Bytes(9'000'000, 1)),
         std::nullopt, ": the file is too large for a board"},
        {"long-chunk.png", withChunk(pngOf(Board{}, false), kBoardChunkName, longChunk), std::nullopt,
         ": the board chunk is longer than a board"},
        {"other-size.png", withChunk(otherPng(Bytes(16 * 8), 16, 8, PNG_FORMAT_GRAY), "tEXt", text("a")),
         std::nullopt, ": a picture of 16 x 8 pixels, not of the 320 x 200 screen"},
    };
    const TemporaryFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder.path() / c.name, c.bytes);
        const HostReading desktop = onTheDesktop(folder.path() / c.name);
        const HostReading page = inThePage(c.bytes, c.name);
        EXPECT_EQ(desktop.board, c.board);
        EXPECT_EQ(page.board, c.board);
        if (c.board) continue;
        const bool otherKind = c.cause.starts_with(" is ");
        EXPECT_EQ(desktop.refusal, (folder.path() / c.name).string() + c.cause);
        EXPECT_EQ(page.refusal, std::string(c.name) + (otherKind ? c.cause : " cannot be opened" + c.cause));
    }
}

// A file whose size says 0 may still have bytes.
TEST(BoardFileRule, ReadsFilesOfProcToTheirEnd) {
    const BoardReading status = readBoardFile("/proc/self/status");
    EXPECT_EQ(status.board.at(1, 1), (BoardCell{'N', 7}));  // "Name:"
}

// The page has no zlib: the CRC is the rule's own, and it is zlib's.
TEST(BoardFileRule, TheChunksCrcIsZlibs) {
    const Bytes data = pngOf(test::randomBoard(2), true);
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, data.size()}) {
        const auto part = std::span(data).first(size);
        EXPECT_EQ(pngCrc(part), crc32(0L, part.data(), static_cast<uInt>(size)));
    }
}

}  // namespace
}  // namespace glow
