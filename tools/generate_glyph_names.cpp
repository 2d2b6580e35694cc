// Writes the board in words' glyph names: for each glyph 32..255, the
// Unicode name of the character that shows it (platform/text/codepage437.h),
// in lower case. Its output is committed as platform/gestures/glyph_names.cpp,
// so that no build needs Unicode's data; the test glyph_names_current
// compares the two where Debian's unicode-data is installed.
//
// Usage: glow_generate_glyph_names UNICODE_DATA_TXT OUTPUT_CPP

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/text/codepage437.h"
#include "tools/generated_source.h"

namespace {

// UnicodeData.txt: CODE;NAME;... a line.
std::map<char32_t, std::string> unicodeNames(std::istream& data) {
    std::map<char32_t, std::string> names;
    std::string line;
    while (std::getline(data, line)) {
        const auto first = line.find(';');
        const auto second = line.find(';', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        names[static_cast<char32_t>(std::stoul(line.substr(0, first), nullptr, 16))] =
            line.substr(first + 1, second - first - 1);
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: glow_generate_glyph_names UNICODE_DATA_TXT OUTPUT_CPP\n");
        return 2;
    }
    std::ifstream data(argv[1]);
    if (!data) {
        std::fprintf(stderr, "glow_generate_glyph_names: error: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::map<char32_t, std::string> names = unicodeNames(data);
    std::ostringstream source;
    source << glow::generatedSourceHead("generate_glyph_names", "from Unicode's UnicodeData.txt",
                                        "platform/gestures/board_words.h")
           << "// Glyphs 32..255 in order.\n"
              "const std::array<const char*, 224> kGlyphNames = {\n";
    for (int code = 32; code <= 255; ++code) {
        const auto found = names.find(glow::unicodeOfGlyph(static_cast<std::uint8_t>(code)));
        if (found == names.end()) {
            std::fprintf(stderr, "glow_generate_glyph_names: error: no name for glyph %d\n", code);
            return 1;
        }
        std::string name = found->second;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        source << "    \"" << name << "\",\n";
    }
    source << "};\n\n}  // namespace glow\n";
    return glow::writeGeneratedSource("glow_generate_glyph_names", argv[2], source.str());
}
