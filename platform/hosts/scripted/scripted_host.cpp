#include "platform/hosts/scripted/scripted_host.h"

#include "platform/numbers.h"

namespace glow {
namespace {

// A script held in memory, its keys and snapshots merged in order of time.
class ScriptInMemory : public ScriptSource {
public:
    explicit ScriptInMemory(Script script) : script_(std::move(script)) {}

    int startOfDayHundredths() const override { return script_.startOfDayHundredths; }

    bool next(ScriptCommand& command) override {
        const bool keysLeft = nextKey_ < script_.keys.size();
        const bool snapshotsLeft = nextSnapshot_ < script_.snapshots.size();
        if (keysLeft && (!snapshotsLeft || script_.keys[nextKey_].atHundredths <=
                                               script_.snapshots[nextSnapshot_].atHundredths)) {
            const ScriptedKey& key = script_.keys[nextKey_++];
            command.kind = key.gesture ? ScriptCommand::Kind::gesture : ScriptCommand::Kind::key;
            command.atHundredths = key.atHundredths;
            command.key = key.text;
            if (key.gesture) command.gesture = *key.gesture;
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
};

}  // namespace

ScriptedHost::ScriptedHost(Script script)
    : ScriptedHost(std::make_unique<ScriptInMemory>(std::move(script))) {}

// The start of day is read from source_, as the parameter has been moved from by then; source_
// must stay declared first. The source must not be null.
ScriptedHost::ScriptedHost(std::unique_ptr<ScriptSource> source)
    : source_(std::move(source)), startOfDayHundredths_(source_->startOfDayHundredths()) {}

// Reads commands up to the first key or gesture whose time has come, into
// the queue, queueing the snapshots on the way; stops at the first command
// still to come.
bool ScriptedHost::queueInputDue() {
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
            case ScriptCommand::Kind::key: queue_.pushKey(std::move(ahead_.key)); return true;
            case ScriptCommand::Kind::gesture:
                // A board typed in goes the way of every board typed in.
                if (const auto* opened = std::get_if<OpenBoard>(&ahead_.gesture); opened && opened->board) {
                    keeping_.typeBoard(*opened->board, queue_, opened->keptKeys);
                } else {
                    queue_.pushGesture(std::move(ahead_.gesture));
                }
                return true;
            case ScriptCommand::Kind::snapshot:
                snapshotsDue_.push_back({ahead_.atHundredths, ahead_.file, ahead_.line});
                break;
        }
    }
}

// Gestures are planned as they come to the front, their keys ahead of the
// script's later ones.
KeyText ScriptedHost::pollKey() {
    ++polls_;
    KeyText text;
    do {
        text = hand_.takeKey(queue_, [](HostAction) {});
    } while (text.empty() && queueInputDue());
    if (!text.empty()) {
        keeping_.recordKeyAndTypeOpenedBoard(text, queue_);
        ++keysTaken_;
        if (keyHandler_) keyHandler_(text);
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
    if (!aheadRead_ && sourceEnded_ && queue_.empty()) throw ScriptUsedUp{};
    ++elapsed_;
    return text;
}

std::optional<ScriptedSnapshot> ScriptedHost::firstSnapshotLeft() {
    std::optional<ScriptedSnapshot> first;
    if (!snapshotsDue_.empty()) first = snapshotsDue_.front();
    // Goes on to the end even when a snapshot is found, so that a malformed line further on is
    // still reported. Queued snapshots come first, then the command in ahead_, then the unread
    // ones.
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

// Steps add up, and each is applied once, at the first call after its time has come.
float ScriptedHost::clockSeconds() {
    while (nextClockStep_ < clockSteps_.size() && clockSteps_[nextClockStep_].atHundredths <= elapsed_) {
        clockShift_ += clockSteps_[nextClockStep_++].byHundredths;
    }
    const auto time = startOfDayHundredths_ + elapsed_ + clockShift_;
    // The remainder of a negative number is negative in C++; adding a day first brings -100 to one
    // second before midnight.
    const auto ofDay = (time % kHundredthsPerDay + kHundredthsPerDay) % kHundredthsPerDay;
    return clockSecondsFromHundredths(static_cast<int>(ofDay));
}

}  // namespace glow
