// page_icon: prints the page's icon link, the program's icon as an inline
// SVG of its 16 x 16 design (one square a pixel), so that the page asks its
// server for no icon file. Run with node when the page is built.

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>

#include "platform/screen/app_icon.h"

namespace {

std::string hexColour(const unsigned char* rgba) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "#%02x%02x%02x", rgba[0], rgba[1], rgba[2]);
    return text.data();
}

// The icon as SVG: a square in the colour of the top-left pixel where every
// pixel is opaque, then each other colour's pixels as one path of
// horizontal runs.
std::string iconSvg(const glow::IconPixels& icon) {
    const auto pixel = [&](int x, int y) {
        return &icon.rgba[static_cast<std::size_t>(y * icon.size + x) * 4];
    };
    bool opaque = true;
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4)
        opaque = opaque && icon.rgba[i] == 255;
    const std::string background = opaque ? hexColour(pixel(0, 0)) : std::string();

    std::map<std::string, std::string> paths;
    for (int y = 0; y < icon.size; ++y) {
        for (int x = 0; x < icon.size;) {
            const unsigned char* start = pixel(x, y);
            int run = 1;
            while (x + run < icon.size && std::equal(start, start + 4, pixel(x + run, y)))
                ++run;
            if (start[3] != 0 && hexColour(start) != background) {
                paths[hexColour(start)] += "M" + std::to_string(x) + " " + std::to_string(y) + "h" +
                                           std::to_string(run) + "v1h-" + std::to_string(run) + "z";
            }
            x += run;
        }
    }
    const std::string size = std::to_string(icon.size);
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + size + "' height='" + size +
                      "' viewBox='0 0 " + size + " " + size + "' shape-rendering='crispEdges'>";
    if (!background.empty())
        svg += "<rect width='" + size + "' height='" + size + "' fill='" + background + "'/>";
    for (const auto& [colour, path] : paths) {
        svg += "<path fill='";
        svg += colour;
        svg += "' d='";
        svg += path;
        svg += "'/>";
    }
    return svg + "</svg>";
}

// The characters that a URL in an HTML attribute must not hold as they are.
std::string urlEncoded(const std::string& text) {
    std::string encoded;
    for (const char c : text) {
        switch (c) {
            case '<': encoded += "%3C"; break;
            case '>': encoded += "%3E"; break;
            case '#': encoded += "%23"; break;
            case '"': encoded += "%22"; break;
            default: encoded += c;
        }
    }
    return encoded;
}

}  // namespace

int main() {
    const std::string svg = iconSvg(glow::drawAppIcon(glow::kIconDesignSize));
    std::printf("<link rel=\"icon\" type=\"image/svg+xml\" href=\"data:image/svg+xml,%s\">\n",
                urlEncoded(svg).c_str());
    return 0;
}
