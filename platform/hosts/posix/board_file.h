#pragma once

// Opening a board from a file on the desktop: the file read whole and the
// board's rule for its bytes (platform/boards/board_files.h), a picture's
// pixels decoded with libpng. One reader for every native host and the
// replay tool.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/boards/board.h"
#include "platform/boards/board_format.h"

namespace glow {

// Its message is one line: the file's name and the cause in plain words
// ("art.png: the picture is cut short"), or for a file of another kind
// the sentence that names it ("photo.jpg is a JPEG picture; ...").
class BoardFileError : public std::runtime_error {
public:
    BoardFileError(const std::string& message, bool namesKind = false)
        : std::runtime_error(message), namesKind_(namesKind) {}
    bool namesKind() const { return namesKind_; }

private:
    bool namesKind_;
};

// Throws BoardFileError.
BoardReading readBoardFile(const std::filesystem::path& path);

// A PNG file's bytes: the board chunk if it has one, else a 320 x 200
// picture's pixels. Throws BoardFormatError.
Board boardOfPng(std::span<const std::uint8_t> bytes);

// The whole of a regular file, also one whose size says 0 though it has
// bytes (those of /proc); of a file longer than `largest`, its first
// `largest` + 1 bytes. Throws std::runtime_error with the cause in plain
// words ("no such file").
std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path, std::size_t largest);

}  // namespace glow
