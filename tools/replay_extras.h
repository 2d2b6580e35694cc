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
// Of a stretch without keys longer than kIdleKept, only its start is kept
// (unless `keepIdle`): a kept journal holds minutes of blinking. The
// farewell screen is left out: the GIF ends on the last screen before it.
class GifRecorder {
public:
    static constexpr std::int64_t kIdleKept = 300;  // hundredths

    GifRecorder(ScriptedRun& run, std::filesystem::path path, double speed, bool keepIdle = false);
    // Throws GifError or FileWriteError.
    void finish();

private:
    void show(const Screen& screen);

    ScriptedRun& run_;
    std::filesystem::path path_;
    double speed_;
    bool keepIdle_;
    std::optional<GifTimelapse> gif_;  // from the first screen on, with its palette
    std::uint64_t revision_ = 0;
    std::size_t keysSeen_ = 0;
    std::int64_t lastKeyAt_ = 0;  // in the run's hundredths
    std::int64_t skipped_ = 0;    // idle hundredths left out so far
};

}  // namespace glow
