#include "tools/replay_extras.h"

#include <vector>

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
