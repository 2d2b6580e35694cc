#include "tools/replay_extras.h"

#include <algorithm>
#include <vector>

#include "app/program_board.h"
#include "platform/hosts/posix/file_writing.h"

namespace glow {
namespace {

// The script's commands, and right after its first key, at that key's time,
// the board to open as a gesture: planned once the title key has ended the
// title screen.
class BoardOpeningSource : public ScriptSource {
public:
    BoardOpeningSource(std::unique_ptr<ScriptSource> script, const Board& board)
        : script_(std::move(script)), board_(board) {}

    int startOfDayHundredths() const override { return script_->startOfDayHundredths(); }

    bool next(ScriptCommand& command) override {
        if (firstKeyAt_ && !opened_) {
            opened_ = true;
            command = ScriptCommand{};
            command.kind = ScriptCommand::Kind::gesture;
            command.atHundredths = *firstKeyAt_;
            command.gesture = openedBoard(board_);
            return true;
        }
        if (!script_->next(command)) return false;
        if (!firstKeyAt_ && command.kind == ScriptCommand::Kind::key) firstKeyAt_ = command.atHundredths;
        return true;
    }

private:
    std::unique_ptr<ScriptSource> script_;
    Board board_;
    std::optional<std::int64_t> firstKeyAt_;
    bool opened_ = false;
};

}  // namespace

std::unique_ptr<ScriptSource> withBoardTyped(std::unique_ptr<ScriptSource> script, const Board& board) {
    return std::make_unique<BoardOpeningSource>(std::move(script), board);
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
