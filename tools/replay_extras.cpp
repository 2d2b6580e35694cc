#include "tools/replay_extras.h"

#include "platform/hosts/posix/file_writing.h"

namespace glow {

GifRecorder::GifRecorder(ScriptedRun& run, std::filesystem::path path, double speed)
    : run_(run), path_(std::move(path)), speed_(speed) {
    run_.host().onIdlePoll([this](const Screen& screen) { show(screen); });
}

void GifRecorder::show(const Screen& screen) {
    if (gif_ && screen.revision() == revision_) return;
    if (!gif_) gif_.emplace(screen.palette(), speed_);
    gif_->show(screen.pixels(), run_.host().elapsedHundredths());
    revision_ = screen.revision();
}

void GifRecorder::finish() {
    show(run_.screen());
    writeFileReplacing(path_, gif_->finish());
}

}  // namespace glow
