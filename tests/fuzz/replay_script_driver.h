#pragma once

// Any bytes as a replay script: they either parse and run, or the parser
// gives one ScriptError naming a line of the text. Read line by line as the
// run reaches them, the way the replay tool reads them, they give the same
// error, unless a snapshot that cannot be written stops the run first.
// Running is bounded in simulated time; snapshots are written into a sandbox
// folder (never where the script names them) and each written file is read
// back whole, while a snapshot that cannot be written must leave no file
// behind, not even a partial one. Shared by the libFuzzer target and the
// regression tests.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace glow::fuzz {

struct ReplayScriptReport {
    std::optional<std::string> failure;     // the first thing that did not hold
    std::optional<std::int64_t> errorLine;  // the line of the ScriptError, when the script is malformed
    bool programEnded = false;
    int snapshotsWritten = 0;
    int snapshotsRefused = 0;  // could not be written, as the replay tool would report
};

// A run of the program stops after this much simulated time.
inline constexpr std::int64_t kReplayRunLimitHundredths = 10 * 60 * 100;

// `sandbox` must be an empty folder; it is empty again afterwards.
ReplayScriptReport runReplayScript(std::string_view text, const std::filesystem::path& sandbox);

}  // namespace glow::fuzz
