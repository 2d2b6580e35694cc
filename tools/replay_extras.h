#pragma once

// What the replay tool's --gif adds to a run: the run recorded as an
// animated GIF.

#include <filesystem>
#include <optional>

#include "app/scripted_run.h"
#include "tools/gif_timelapse.h"

namespace glow {

// Records every screen the run shows (each time the program waits with no
// key to take) into a GIF; finish() writes it to `path`, replacing a file.
class GifRecorder {
public:
    GifRecorder(ScriptedRun& run, std::filesystem::path path, double speed);
    // Throws GifError or FileWriteError.
    void finish();

private:
    void show(const Screen& screen);

    ScriptedRun& run_;
    std::filesystem::path path_;
    double speed_;
    std::optional<GifTimelapse> gif_;  // from the first screen on, with its palette
    std::uint64_t revision_ = 0;
};

}  // namespace glow
