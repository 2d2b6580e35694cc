/*
 * Reads a file whole, up to a limit, and makes a board of its bytes. The reader gives either a
 * finished reading or a picture still to be decoded, and boardOfContent() brings both to a
 * BoardReading. readWholeFile() fails with the bare cause, and readBoardFile() puts the file's
 * shown name before it.
 */
#include "platform/hosts/posix/board_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <variant>

#include "platform/boards/board_files.h"
#include "platform/boards/png_chunks.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

std::string systemError(int error) {
    if (error == ENOENT) return "no such file";
    if (error == EISDIR) return "a folder, not a file";
    return std::strerror(error);
}

// Takes the content by value so that a finished reading can be moved out of it.
BoardReading boardOfContent(FileContent content) {
    if (auto* reading = std::get_if<BoardReading>(&content)) return std::move(*reading);
    const auto& picture = std::get<PixelsToDecode>(content);
    const DecodedPixels decoded = decodePixels(picture);
    return boardOfDecodedPixels(picture, decoded.rgba, decoded.width, decoded.height);
}

}  // namespace

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path, std::size_t largest) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer. The type is checked on
    // the open descriptor, so the check and the reads concern the same file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw std::runtime_error(systemError(errno));
    // Closes the descriptor on every way out, the throws below included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw std::runtime_error(systemError(errno));
    if (S_ISDIR(status.st_mode)) throw std::runtime_error(systemError(EISDIR));
    if (!S_ISREG(status.st_mode)) throw std::runtime_error("not a regular file");
    // Read to the end rather than to the size the file gives: one more byte
    // than the largest tells a file too large.
    std::vector<std::uint8_t> bytes(largest + 1);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
        // A read interrupted by a signal is no failure and is tried again at the same place.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw std::runtime_error(systemError(errno));
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    // Drops the unused tail; a size of largest + 1 is left for the caller to judge.
    bytes.resize(done);
    return bytes;
}

Board boardOfPng(std::span<const std::uint8_t> bytes) {
    if (!hasPngSignature(bytes)) throw BoardFormatError("not a PNG file");
    return boardOfContent(readBoardFileBytes(bytes)).board;
}

BoardReading readBoardFile(const std::filesystem::path& path) {
    const std::string name = shownName(path.string());
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readWholeFile(path, kLargestBoardFile);  // one byte more where it is larger
    } catch (const std::runtime_error& error) {
        throw BoardFileError(name + ": " + error.what());
    }
    try {
        return boardOfContent(readBoardFileBytes(bytes));
    } catch (const OtherFileKindError& error) {
        // The sentence holds the name already, so none is put before it.
        throw BoardFileError(otherKindSentence(name, error), true);
    } catch (const BoardFormatError& error) {
        throw BoardFileError(name + ": " + error.what());
    }
}

}  // namespace glow
