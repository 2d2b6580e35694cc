// glow_icon_png SIZE FILE: writes the program's icon at SIZE x SIZE pixels as
// an RGBA PNG file (the installed icon theme files are made with it).

#include <png.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/screen/app_icon.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: glow_icon_png SIZE FILE\n");
        return 2;
    }
    glow::IconPixels icon;
    try {
        std::size_t parsed = 0;
        const int size = std::stoi(argv[1], &parsed);
        if (parsed != std::strlen(argv[1])) throw std::invalid_argument("not a number");
        icon = glow::drawAppIcon(size);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "glow_icon_png: bad size '%s': %s\n", argv[1], error.what());
        return 2;
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(icon.size);
    image.height = static_cast<png_uint_32>(icon.size);
    image.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&image, argv[2], 0, icon.rgba.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "glow_icon_png: cannot write %s: %s\n", argv[2], image.message);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
