// libFuzzer target: the input bytes as a file to open, through the reader of
// PNG pictures (the board chunk, else the pixels).

#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/board_file_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const auto failure = glow::fuzz::checkPngReading(std::span<const std::uint8_t>(data, size))) {
        std::fprintf(stderr, "board_png: %s\n", failure->c_str());
        std::abort();
    }
    return 0;
}
