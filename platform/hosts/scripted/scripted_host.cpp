#include "platform/hosts/scripted/scripted_host.h"

#include "platform/numbers.h"

namespace glow {
namespace {

// A script held in memory, its keys and snapshots merged in order of time.
class ScriptInMemory : public ScriptSource {
public:
    explicit ScriptInMemory(Script script) : script_(std::move(script)) {}

    int startOfDayHundredths() const override { return script_.startOfDayHundredths; }

    // Keys and boards in their order, each before the snapshots of its time.
    bool next(ScriptCommand& command) override {
        const bool keysLeft = nextKey_ < script_.keys.size();
        const bool snapshotsLeft = nextSnapshot_ < script_.snapshots.size();
        const auto beforeSnapshot = [&](std::int64_t at) {
            return !snapshotsLeft || at <= script_.snapshots[nextSnapshot_].atHundredths;
        };
        if (nextBoard_ < script_.boards.size() && script_.boards[nextBoard_].keysBefore == nextKey_) {
            const ScriptedBoard& board = script_.boards[nextBoard_];
            if (beforeSnapshot(board.atHundredths)) {
                ++nextBoard_;
                command.kind = ScriptCommand::Kind::board;
                command.atHundredths = board.atHundredths;
                command.board = board.board;
                return true;
            }
        } else if (keysLeft && beforeSnapshot(script_.keys[nextKey_].atHundredths)) {
            const ScriptedKey& key = script_.keys[nextKey_++];
            command.kind = ScriptCommand::Kind::key;
            command.atHundredths = key.atHundredths;
            command.key = key.text;
            return true;
        }
        if (snapshotsLeft) {
            const ScriptedSnapshot& snapshot = script_.snapshots[nextSnapshot_++];
            command.kind = ScriptCommand::Kind::snapshot;
            command.atHundredths = snapshot.atHundredths;
            command.file = snapshot.file;
            command.line = snapshot.line;
            return true;
        }
        return false;
    }

private:
    Script script_;
    std::size_t nextKey_ = 0;
    std::size_t nextSnapshot_ = 0;
    std::size_t nextBoard_ = 0;
};

}  // namespace

ScriptedHost::ScriptedHost(Script script)
    : ScriptedHost(std::make_unique<ScriptInMemory>(std::move(script))) {}

ScriptedHost::ScriptedHost(std::unique_ptr<ScriptSource> source)
    : source_(std::move(source)), startOfDayHundredths_(source_->startOfDayHundredths()) {}

// Reads commands up to the first key whose time has come, queueing the
// snapshots on the way; stops at the first command still to come.
bool ScriptedHost::takeKeyDue(KeyText& text) {
    for (;;) {
        if (!aheadRead_) {
            if (sourceEnded_ || !source_->next(ahead_)) {
                sourceEnded_ = true;
                return false;
            }
            aheadRead_ = true;
        }
        if (ahead_.atHundredths > elapsed_) return false;
        aheadRead_ = false;
        switch (ahead_.kind) {
            case ScriptCommand::Kind::key: text.swap(ahead_.key); return true;
            case ScriptCommand::Kind::board:
                keeping_.typeBoard(ahead_.board, queue_);
                text = takeQueued();
                return true;
            case ScriptCommand::Kind::snapshot:
                snapshotsDue_.push_back({ahead_.atHundredths, ahead_.file, ahead_.line});
                break;
        }
    }
}

KeyText ScriptedHost::takeQueued() {
    return queue_.takeKey([](HostAction) {});
}

KeyText ScriptedHost::pollKey() {
    ++polls_;
    KeyText text = takeQueued();
    if (!text.empty() || takeKeyDue(text)) {
        keeping_.recordKeyAndTypeOpenedBoard(text, queue_);
        ++keysTaken_;
        // The clock stands still, as a key was waiting, also for one that
        // the platform takes without a text (Platform::pollKey).
        return text;
    }
    if (idleHandler_ && screen_ != nullptr) idleHandler_(*screen_);
    while (!snapshotsDue_.empty()) {
        const ScriptedSnapshot snapshot = std::move(snapshotsDue_.front());
        snapshotsDue_.pop_front();
        if (snapshotHandler_ && screen_ != nullptr) snapshotHandler_(snapshot, *screen_);
    }
    if (!aheadRead_ && sourceEnded_) throw ScriptUsedUp{};
    ++elapsed_;
    return text;
}

std::optional<ScriptedSnapshot> ScriptedHost::firstSnapshotLeft() {
    std::optional<ScriptedSnapshot> first;
    if (!snapshotsDue_.empty()) first = snapshotsDue_.front();
    while (!sourceEnded_) {
        if (!aheadRead_ && !source_->next(ahead_)) {
            sourceEnded_ = true;
            break;
        }
        aheadRead_ = false;
        if (!first && ahead_.kind == ScriptCommand::Kind::snapshot) {
            first = ScriptedSnapshot{ahead_.atHundredths, ahead_.file, ahead_.line};
        }
    }
    return first;
}

float ScriptedHost::clockSeconds() {
    while (nextClockStep_ < clockSteps_.size() && clockSteps_[nextClockStep_].atHundredths <= elapsed_) {
        clockShift_ += clockSteps_[nextClockStep_++].byHundredths;
    }
    const auto time = startOfDayHundredths_ + elapsed_ + clockShift_;
    const auto ofDay = (time % kHundredthsPerDay + kHundredthsPerDay) % kHundredthsPerDay;
    return clockSecondsFromHundredths(static_cast<int>(ofDay));
}

}  // namespace glow
