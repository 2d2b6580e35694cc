#pragma once

// Writing the source file a table generator makes at build time.

#include <cstdio>
#include <fstream>
#include <string>

namespace glow {

// The start of a generated file: who made it and how (after "Made by
// tools/TOOL.cpp "), the header it defines, and the namespace opened.
inline std::string generatedSourceHead(const std::string& tool, const std::string& how,
                                       const std::string& header) {
    return "// Made by tools/" + tool + ".cpp " + how + "; do not edit.\n// clang-format off\n#include \"" +
           header + "\"\n\nnamespace glow {\n\n";
}

// Writes `source` to `path`: 0, or 1 with "TOOL: error: cannot write PATH"
// on standard error.
inline int writeGeneratedSource(const char* tool, const char* path, const std::string& source) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: error: cannot write %s\n", tool, path);
        return 1;
    }
    return 0;
}

}  // namespace glow
