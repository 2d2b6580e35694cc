#pragma once

// What the replay tool's options add to a run: a board typed in after the
// script's first key (--open), and the run recorded as an animated GIF
// (--gif).

#include <filesystem>
#include <memory>
#include <optional>

#include "app/scripted_run.h"
#include "platform/boards/board.h"
#include "platform/script/script.h"
#include "tools/gif_timelapse.h"

namespace glow {

// The commands of `script`, and right after its first key, at that key's
// time, `board` opened (the OpenBoard gesture), as a host types a board it
// opens once the title screen's key has come.
std::unique_ptr<ScriptSource> withBoardTyped(std::unique_ptr<ScriptSource> script, const Board& board);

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
