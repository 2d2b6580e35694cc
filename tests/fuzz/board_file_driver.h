#pragma once

// The readers of boards' files under test: any bytes either give a board in
// the board's ranges or a one-line BoardFormatError, and a board read is
// read again alike from the files the program writes of it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace glow::fuzz {

// What went wrong, if anything.
std::optional<std::string> checkPngReading(std::span<const std::uint8_t> bytes);
std::optional<std::string> checkAnsiReading(std::span<const std::uint8_t> bytes);

}  // namespace glow::fuzz
