#include "platform/hosts/posix/board_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/boards/ansi_art.h"
#include "platform/boards/board_chunk.h"
#include "platform/boards/board_of_picture.h"
#include "platform/screen/screen.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// What the reading of a PNG gives: the chunk's data, or the pixels.
struct PngContent {
    std::vector<std::uint8_t> chunk;
    bool hasChunk = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // 8-bit indices for an indexed picture, else RGB
    bool indexed = false;
    std::vector<Rgb8> palette;
};

struct PngReading {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    std::array<char, 200> error{};
};

void failReading(png_structp png, png_const_charp message) {
    auto* reading = static_cast<PngReading*>(png_get_error_ptr(png));
    std::snprintf(reading->error.data(), reading->error.size(), "%s", message);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp /*png*/, png_const_charp /*message*/) {}

void readBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
    if (reading->bytes.size() - reading->at < size) png_error(png, "the file is cut short");
    std::memcpy(data, reading->bytes.data() + reading->at, size);
    reading->at += size;
}

bool takeChunk(png_structp png, png_infop info, PngContent& content) {
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(png, info, &chunks);
    for (int i = 0; i < count; ++i) {
        if (std::memcmp(chunks[i].name, kBoardChunkName, 4) != 0) continue;
        content.chunk.assign(chunks[i].data, chunks[i].data + chunks[i].size);
        content.hasChunk = true;
        return true;
    }
    return false;
}

// The classic interface, whose errors jump back here: nothing with a
// destructor is made between the setjmp and the jumps; `content` is filled
// by the caller's sizes.
bool readPng(PngReading& reading, PngContent& content) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, failReading, ignoreWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    static constexpr png_byte kChunkList[] = {'g', 'l', 'B', 'd', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kChunkList, 1);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // The fuzzers could seldom make a chunk whose CRC matches.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#else
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
#endif
    png_set_user_limits(png, 16384, 16384);
    png_set_read_fn(png, &reading, readBytes);
    png_read_info(png, info);
    takeChunk(png, info, content);
    content.width = static_cast<int>(png_get_image_width(png, info));
    content.height = static_cast<int>(png_get_image_height(png, info));
    const bool screenSized = content.width == kScreenWidth && content.height == kScreenHeight;
    content.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
                      png_get_valid(png, info, PNG_INFO_tRNS) == 0;
    if (content.indexed) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        content.palette.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            content.palette[static_cast<std::size_t>(i)] = {entries[i].red, entries[i].green,
                                                            entries[i].blue};
        png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // Every row is read, also where only the chunk is wanted, so that a file
    // cut short or damaged is found out.
    const bool keepRows = screenSized && !content.hasChunk;
    if (keepRows && rowBytes != static_cast<std::size_t>(kScreenWidth) * (content.indexed ? 1 : 3)) {
        png_error(png, "the picture's pixels are of a kind this reader does not take");
    }
    content.pixels.resize(keepRows ? rowBytes * static_cast<std::size_t>(kScreenHeight) : rowBytes);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t y = 0; y < static_cast<std::size_t>(content.height); ++y)
            png_read_row(png, content.pixels.data() + (keepRows ? y * rowBytes : 0), nullptr);
    }
    png_read_end(png, info);
    if (!content.hasChunk) takeChunk(png, info, content);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

std::string plainPngError(std::string_view message) {
    if (message.empty()) return "out of memory reading the picture";
    if (message == "the file is cut short") return std::string(message);
    return "the PNG file is damaged (" + std::string(message) + ")";
}

PicturePixels picturePixels(const PngContent& content) {
    PicturePixels picture;
    const auto count = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;
    picture.colours.resize(count);
    if (content.indexed) {
        const std::array<Rgb8, 256> vga = widenPalette(kDefaultPalette);
        bool vgaPalette = true;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t index = content.pixels[i];
            if (index >= content.palette.size())
                throw BoardFormatError("a pixel's colour is not in the picture's palette");
            picture.colours[i] = content.palette[index];
            vgaPalette = vgaPalette && content.palette[index] == vga[index];
        }
        if (vgaPalette) picture.colourNumbers = content.pixels;
    } else {
        for (std::size_t i = 0; i < count; ++i)
            picture.colours[i] = {content.pixels[3 * i], content.pixels[3 * i + 1],
                                  content.pixels[3 * i + 2]};
    }
    return picture;
}

std::string systemError(int error) {
    if (error == ENOENT) return "no such file";
    if (error == EISDIR) return "a folder, not a file";
    return std::strerror(error);
}

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path) {
    const std::string name = shownName(path.string());
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw BoardFileError(name + ": " + systemError(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw BoardFileError(name + ": " + systemError(errno));
    if (S_ISDIR(status.st_mode)) throw BoardFileError(name + ": " + systemError(EISDIR));
    if (!S_ISREG(status.st_mode)) throw BoardFileError(name + ": not a regular file");
    if (static_cast<std::uintmax_t>(status.st_size) > kLargestBoardFile) {
        throw BoardFileError(name + ": too large for a board's file (more than 16 MiB)");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw BoardFileError(name + ": " + systemError(errno));
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

// Text, if anything: ANSI art and terminal text hold no NUL byte, binary
// files nearly always do.
bool mayBeText(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return hasSauceRecord(text) || std::find(bytes.begin(), bytes.end(), 0) == bytes.end();
}

}  // namespace

bool hasPngSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kPngSignature.size() &&
           std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

Board boardOfPng(std::span<const std::uint8_t> bytes) {
    if (!hasPngSignature(bytes)) throw BoardFormatError("not a PNG file");
    PngReading reading{bytes};
    PngContent content;
    if (!readPng(reading, content)) throw BoardFormatError(plainPngError(reading.error.data()));
    if (content.hasChunk) return boardOfChunkData(content.chunk);
    if (content.width != kScreenWidth || content.height != kScreenHeight) {
        throw BoardFormatError("a picture of " + std::to_string(content.width) + " x " +
                               std::to_string(content.height) + " pixels, not of the 320 x 200 screen");
    }
    return boardOfPicture(picturePixels(content));
}

Board readBoardFile(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = readWholeFile(path);
    const std::string name = shownName(path.string());
    if (bytes.empty()) throw BoardFileError(name + ": the file is empty");
    try {
        if (hasPngSignature(bytes)) return boardOfPng(bytes);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        try {
            return boardOfAnsiArt(text);
        } catch (const BoardFormatError&) {
            if (!mayBeText(bytes)) throw BoardFormatError("neither a PNG picture nor ANSI art");
            throw;
        }
    } catch (const BoardFormatError& error) {
        throw BoardFileError(name + ": " + error.what());
    }
}

}  // namespace glow
