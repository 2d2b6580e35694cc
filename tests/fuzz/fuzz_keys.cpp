// libFuzzer target: the input bytes become a key script that runs the whole
// program on the scripted host under the driver's checks.

#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/key_script_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const glow::fuzz::KeyRunReport report =
        glow::fuzz::runKeyScript(glow::fuzz::keyScriptFromBytes(std::span<const std::uint8_t>(data, size)));
    if (report.failure) {
        std::fprintf(stderr, "key script failed: %s\n", report.failure->c_str());
        std::abort();
    }
    return 0;
}
