#pragma once

// The screen as an 8-bit indexed PNG: pixel values are colour numbers and the
// palette chunk holds all 256 entries, widened from 6 to 8 bits.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace glow {

class PngError : public std::runtime_error {
public:
    explicit PngError(const std::string& what, int errorNumber = 0)
        : std::runtime_error(what), errorNumber_(errorNumber) {}
    // The errno of a failed file operation, 0 for other failures.
    int errorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row by row
    std::vector<std::array<std::uint8_t, 3>> palette;
};

enum class ExistingFile { replace, keep };

// Writes the whole file beside `path` first and then moves it into place, so
// a failure never leaves a half-written file. With ExistingFile::keep a file
// already at `path` is left alone and the call fails with EEXIST. Throws
// PngError.
void writeScreenPng(const std::string& path, const Screen& screen,
                    ExistingFile existing = ExistingFile::replace);
void writePixelsPng(const std::string& path, const ScreenPixels& pixels, const std::array<Rgb6, 256>& palette,
                    ExistingFile existing = ExistingFile::replace);

// Reads an 8-bit indexed PNG. Throws PngError.
IndexedImage readIndexedPng(const std::string& path);

}  // namespace glow
