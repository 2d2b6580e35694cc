#include "tools/replay_extras.h"

#include <algorithm>
#include <vector>

#include "app/program_board.h"

#include "platform/boards/board_typing.h"
#include "platform/hosts/posix/file_writing.h"

namespace glow {
namespace {

class BoardTypingSource : public ScriptSource {
public:
    BoardTypingSource(std::unique_ptr<ScriptSource> script, std::vector<KeyText> keys)
        : script_(std::move(script)), keys_(std::move(keys)) {}

    int startOfDayHundredths() const override { return script_->startOfDayHundredths(); }

    bool next(ScriptCommand& command) override {
        if (firstKey_ && typed_ < keys_.size()) {
            command = *firstKey_;
            command.key = std::move(keys_[typed_++]);
            return true;
        }
        if (!script_->next(command)) return false;
        if (!firstKey_ && command.kind == ScriptCommand::Kind::key) firstKey_ = command;
        return true;
    }

private:
    std::unique_ptr<ScriptSource> script_;
    std::vector<KeyText> keys_;
    std::size_t typed_ = 0;
    std::optional<ScriptCommand> firstKey_;
};

}  // namespace

std::unique_ptr<ScriptSource> withBoardTyped(std::unique_ptr<ScriptSource> script, const Board& board) {
    return std::make_unique<BoardTypingSource>(std::move(script), boardTypingKeys(board));
}

GifRecorder::GifRecorder(ScriptedRun& run, std::filesystem::path path, double speed, bool keepIdle)
    : run_(run), path_(std::move(path)), speed_(speed), keepIdle_(keepIdle) {
    run_.host().onIdlePoll([this](const Screen& screen) { show(screen); });
}

void GifRecorder::show(const Screen& screen) {
    const std::int64_t now = run_.host().elapsedHundredths();
    if (run_.host().keysTaken() != keysSeen_) {
        keysSeen_ = run_.host().keysTaken();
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
    show(run_.screen());
    writeFileReplacing(path_, gif_->finish());
}

}  // namespace glow
