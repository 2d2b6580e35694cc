/*
 * Turns the host's idle polls into timed GIF frames. The poll hook captures this recorder, so it
 * must neither move nor die while the host can still poll.
 */
#include "tools/replay_extras.h"

#include <algorithm>

#include "app/program_board.h"
#include "platform/hosts/posix/file_writing.h"

namespace glow {

GifRecorder::GifRecorder(ScriptedRun& run, std::filesystem::path path, double speed, bool keepIdle)
    : run_(run), path_(std::move(path)), speed_(speed), keepIdle_(keepIdle) {
    run_.host().onIdlePoll([this](const Screen& screen) { show(screen); });
}

void GifRecorder::show(const Screen& screen) {
    const std::int64_t now = run_.host().elapsedHundredths();
    if (run_.host().keysTaken() != keysSeen_) {
        keysSeen_ = run_.host().keysTaken();
        // Keys at 0 and 1000 add 700 to skipped_, so a frame shown at 1000 lands at 300.
        if (!keepIdle_) skipped_ += std::max<std::int64_t>(0, now - lastKeyAt_ - kIdleKept);
        lastKeyAt_ = now;
    }
    if (gif_ && screen.revision() == revision_) return;
    if (gif_ && viewBoard(run_.program()).stage == RunStage::farewell) return;
    if (gif_ && !keepIdle_ && now - lastKeyAt_ > kIdleKept) return;
    if (!gif_) gif_.emplace(screen.palette(), speed_);
    gif_->show(screen.pixels(), now - skipped_);
    revision_ = screen.revision();
}

void GifRecorder::finish() {
    // Even a run that never polled gets its first frame here, so gif_ is set before it is used
    // below.
    show(run_.screen());
    writeFileReplacing(path_, gif_->finish());
}

}  // namespace glow
