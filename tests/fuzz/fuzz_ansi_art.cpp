// libFuzzer target: the input bytes as a file to open, through the reader of
// ANSI art and terminal text.

#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/board_file_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const auto failure = glow::fuzz::checkAnsiReading(std::span<const std::uint8_t>(data, size))) {
        std::fprintf(stderr, "ansi_art: %s\n", failure->c_str());
        std::abort();
    }
    return 0;
}
