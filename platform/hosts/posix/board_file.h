#pragma once

// Opening a board from a file: a picture the program saved (the board chunk
// gives the values exactly), any other picture of the screen (read from its
// pixels), or ANSI art and terminal text. One reader for every host and the
// replay tool.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>

#include "platform/boards/board.h"
#include "platform/boards/board_format.h"

namespace glow {

// Its message is one line: the file's name and the cause in plain words.
class BoardFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest file taken for a board; ANSI art of a board is a few
// kilobytes, a picture of the screen some tens.
inline constexpr std::uintmax_t kLargestBoardFile = 16 * 1024 * 1024;

// Tells the kind by the content: a PNG signature, else ANSI art. Throws
// BoardFileError.
Board readBoardFile(const std::filesystem::path& path);

// A PNG file's bytes: the board chunk if it has one, else a 320 x 200
// picture's pixels (platform/boards/board_of_picture.h). Throws BoardFormatError.
Board boardOfPng(std::span<const std::uint8_t> bytes);

bool hasPngSignature(std::span<const std::uint8_t> bytes);

}  // namespace glow
