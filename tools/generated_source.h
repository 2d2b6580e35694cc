#pragma once

// Writing the source file a table generator makes at build time.

#include <cstdio>
#include <fstream>
#include <string>

namespace glow {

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
