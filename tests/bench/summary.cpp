// glow-bench-summary NAME UNIT DECIMALS SAMPLE...: one table line for
// samples that a benchmark script took, each a number or "failed: REASON".
// A sample that is not a number counts as a failed run.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/bench/figures.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: glow-bench-summary NAME UNIT DECIMALS SAMPLE...\n");
        return 2;
    }
    glow::bench::Figure figure(argv[1], argv[2], std::atoi(argv[3]));
    for (int i = 4; i < argc; ++i) {
        const std::string sample = argv[i];
        char* end = nullptr;
        const double value = std::strtod(sample.c_str(), &end);
        if (!sample.empty() && end != nullptr && *end == '\0') {
            figure.add(value);
        } else {
            const std::string reason = sample.rfind("failed: ", 0) == 0 ? sample.substr(8) : sample;
            figure.fail(reason.empty() ? "no figure" : reason);
        }
    }
    std::printf("%s\n", figure.line().c_str());
    return 0;
}
