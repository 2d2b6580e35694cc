// Writes the board in words' colour names: each colour of the VGA's default
// palette named by the nearest of a fixed table of plain names, judged as
// the eye judges (the CIEDE2000 difference of the terminal's colour
// choice, platform/hosts/terminal/colour_choice.h). Run
// by the build, natively or, in the page's build, by node.
//
// Usage: glow_generate_colour_names OUTPUT_CPP

#include <cstdio>
#include <limits>
#include <string>

#include "platform/hosts/terminal/colour_choice.h"
#include "platform/screen/reference_data.h"
#include "tools/generated_source.h"

namespace {

using namespace glow;

struct PlainColour {
    const char* name;
    Rgb8 colour;
};

// Words a listener knows without a chart: the greys, and each hue plain,
// dark, light and greyish.
constexpr PlainColour kPlainColours[] = {
    {"black", {0, 0, 0}},
    {"very dark grey", {45, 45, 45}},
    {"dark grey", {85, 85, 85}},
    {"grey", {128, 128, 128}},
    {"light grey", {180, 180, 180}},
    {"white", {255, 255, 255}},
    {"dark red", {139, 0, 0}},
    {"red", {255, 0, 0}},
    {"light red", {255, 110, 110}},
    {"greyish red", {160, 100, 100}},
    {"pink", {255, 170, 200}},
    {"dark pink", {190, 40, 110}},
    {"brown", {150, 75, 0}},
    {"dark brown", {80, 40, 10}},
    {"light brown", {190, 140, 90}},
    {"orange", {255, 140, 0}},
    {"dark orange", {200, 90, 0}},
    {"light orange", {255, 190, 120}},
    {"beige", {230, 215, 180}},
    {"olive", {110, 110, 0}},
    {"yellow", {255, 255, 0}},
    {"dark yellow", {190, 170, 0}},
    {"light yellow", {255, 255, 160}},
    {"greyish yellow", {170, 165, 110}},
    {"lime", {170, 255, 0}},
    {"dark green", {0, 100, 0}},
    {"green", {0, 200, 0}},
    {"light green", {140, 240, 140}},
    {"greyish green", {100, 140, 100}},
    {"teal", {0, 128, 128}},
    {"dark cyan", {0, 150, 150}},
    {"cyan", {0, 255, 255}},
    {"light cyan", {170, 255, 255}},
    {"greyish cyan", {100, 150, 150}},
    {"navy", {0, 0, 100}},
    {"dark blue", {0, 0, 170}},
    {"blue", {0, 60, 255}},
    {"light blue", {120, 170, 255}},
    {"sky blue", {90, 190, 255}},
    {"greyish blue", {100, 110, 150}},
    {"dark purple", {75, 0, 110}},
    {"purple", {130, 0, 200}},
    {"violet", {170, 110, 255}},
    {"greyish purple", {130, 105, 150}},
    {"dark magenta", {120, 0, 120}},
    {"magenta", {255, 0, 255}},
    {"light magenta", {255, 140, 255}},
};

const char* nearestName(Rgb8 colour) {
    const Lab lab = labOf(colour);
    const char* nearest = nullptr;
    double fewest = std::numeric_limits<double>::max();
    for (const PlainColour& plain : kPlainColours) {
        const double difference = ciede2000(lab, labOf(plain.colour));
        if (difference < fewest) {
            fewest = difference;
            nearest = plain.name;
        }
    }
    return nearest;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glow_generate_colour_names OUTPUT_CPP\n");
        return 2;
    }
    std::string source =
        generatedSourceHead("generate_colour_names", "at build time", "platform/gestures/board_words.h") +
        "const std::array<const char*, 256> kColourNames = {\n";
    for (std::size_t colour = 0; colour < 256; ++colour) {
        source += std::string("    \"") + nearestName(widenColour(kDefaultPalette[colour])) + "\",  // " +
                  std::to_string(colour) + "\n";
    }
    source += "};\n\n}  // namespace glow\n";
    return writeGeneratedSource("glow_generate_colour_names", argv[1], source);
}
