// Writes the terminal host's colour tables: for each colour of the VGA's
// default palette, the xterm colour that shows it best, the same in every
// terminal. Run by the build; a new table is one more entry of kTables.
//
// Usage: glow_generate_colour_tables OUTPUT_CPP

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/hosts/terminal/colour_choice.h"
#include "platform/screen/reference_data.h"
#include "tools/generated_source.h"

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
    std::string source = generatedSourceHead("generate_colour_tables", "at build time",
                                             "platform/hosts/terminal/xterm_colours.h");
    for (const Table& table : kTables)
        source += tableSource(table) + "\n";
    source += "}  // namespace glow\n";
    return writeGeneratedSource("glow_generate_colour_tables", argv[1], source);
}
