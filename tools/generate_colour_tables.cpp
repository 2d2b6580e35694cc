// Writes the terminal host's colour tables: for each colour of the VGA's
// default palette, the xterm colour that shows it best, the same in every
// terminal. Run by the build; a new table is one more entry of kTables.
//
// Usage: glow_generate_colour_tables OUTPUT_CPP

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/hosts/terminal/colour_choice.h"
#include "platform/screen/reference_data.h"

namespace {

using namespace glow;

struct Table {
    const char* name;     // of the std::array<std::uint8_t, 256> it defines
    const char* comment;  // says what it holds
    std::uint8_t (*choose)(Rgb8 colour);
};

constexpr Table kTables[] = {
    {"kXtermColourOfDefaultPalette", "The xterm colour 16..255 nearest to each colour.", nearestXtermColour},
};

std::string tableSource(const Table& table) {
    std::string out = std::string("// ") + table.comment + " Sixteen colours a row.\n" +
                      "const std::array<std::uint8_t, 256> " + table.name + " = {\n";
    for (int colour = 0; colour < 256; ++colour) {
        const Rgb8 exact = widenColour(kDefaultPalette[static_cast<std::size_t>(colour)]);
        out += (colour % 16 == 0 ? "    " : " ") + std::to_string(table.choose(exact)) + ",";
        if (colour % 16 == 15) out += "\n";
    }
    return out + "};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glow_generate_colour_tables OUTPUT_CPP\n");
        return 2;
    }
    std::string source =
        "// Made by tools/generate_colour_tables.cpp at build time; do not edit.\n"
        "// clang-format off\n"
        "#include \"platform/hosts/terminal/xterm_colours.h\"\n\n"
        "namespace glow {\n\n";
    for (const Table& table : kTables)
        source += tableSource(table) + "\n";
    source += "}  // namespace glow\n";
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
        std::fprintf(stderr, "glow_generate_colour_tables: error: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
