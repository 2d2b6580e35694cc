// libFuzzer target: the input bytes as a replay script, parsed and run with
// its snapshots written into a private folder of the temporary directory.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/fuzz/replay_script_driver.h"

namespace {

std::filesystem::path& sandbox() {
    static std::filesystem::path path;
    return path;
}

void removeSandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(sandbox(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string folder = (std::filesystem::temp_directory_path() / "glow-fuzz-replay-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("cannot make a folder for the snapshots");
        std::abort();
    }
    sandbox() = folder;
    std::atexit(removeSandbox);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const glow::fuzz::ReplayScriptReport report = glow::fuzz::runReplayScript(text, sandbox());
    if (report.failure) {
        std::fprintf(stderr, "replay script failed: %s\n", report.failure->c_str());
        std::abort();
    }
    return 0;
}
