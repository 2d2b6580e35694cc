#include "platform/hosts/scripted/scripted_host.h"

#include "platform/numbers.h"

namespace glow {
namespace {

// A script held in memory, its keys and snapshots merged in order of time.
class ScriptInMemory : public ScriptSource {
public:
    explicit ScriptInMemory(Script script) : script_(std::move(script)) {}

    int startOfDayHundredths() const override { return script_.startOfDayHundredths; }

    std::optional<ScriptCommand> next() override {
        const bool keysLeft = nextKey_ < script_.keys.size();
        const bool snapshotsLeft = nextSnapshot_ < script_.snapshots.size();
        if (keysLeft && (!snapshotsLeft || script_.keys[nextKey_].atHundredths <=
                                               script_.snapshots[nextSnapshot_].atHundredths)) {
            const ScriptedKey& key = script_.keys[nextKey_++];
            return ScriptCommand{ScriptCommand::Kind::key, key.atHundredths, key.text, {}, 0};
        }
        if (snapshotsLeft) {
            const ScriptedSnapshot& snapshot = script_.snapshots[nextSnapshot_++];
            return ScriptCommand{
                ScriptCommand::Kind::snapshot, snapshot.atHundredths, {}, snapshot.file, snapshot.line};
        }
        return std::nullopt;
    }

private:
    Script script_;
    std::size_t nextKey_ = 0;
    std::size_t nextSnapshot_ = 0;
};

}  // namespace

ScriptedHost::ScriptedHost(Script script)
    : ScriptedHost(std::make_unique<ScriptInMemory>(std::move(script))) {}

ScriptedHost::ScriptedHost(std::unique_ptr<ScriptSource> source) : source_(std::move(source)) {}

// Reads commands up to the first key whose time has come, queueing the
// snapshots on the way; stops at the first command still to come.
std::optional<KeyText> ScriptedHost::takeKeyDue() {
    for (;;) {
        if (!ahead_) {
            if (sourceEnded_) return std::nullopt;
            ahead_ = source_->next();
            if (!ahead_) {
                sourceEnded_ = true;
                return std::nullopt;
            }
        }
        if (ahead_->atHundredths > elapsed_) return std::nullopt;
        ScriptCommand due = std::move(*ahead_);
        ahead_.reset();
        if (due.kind == ScriptCommand::Kind::key) return std::move(due.key);
        snapshotsDue_.push_back({due.atHundredths, std::move(due.file), due.line});
    }
}

KeyText ScriptedHost::pollKey() {
    ++polls_;
    if (auto text = takeKeyDue()) {
        ++keysTaken_;
        // An extended key the PC keyboard does not report (Alt+Esc, keypad 5...)
        // is taken from the queue without a text; the clock stands still, as
        // a key was waiting.
        if (text->size() == 2 && !isReportedScanCode(static_cast<std::uint8_t>((*text)[1]))) return {};
        return std::move(*text);
    }
    if (idleHandler_ && screen_ != nullptr) idleHandler_(*screen_);
    while (!snapshotsDue_.empty()) {
        const ScriptedSnapshot snapshot = std::move(snapshotsDue_.front());
        snapshotsDue_.pop_front();
        if (snapshotHandler_ && screen_ != nullptr) snapshotHandler_(snapshot, *screen_);
    }
    if (!ahead_ && sourceEnded_) throw ScriptUsedUp{};
    ++elapsed_;
    return {};
}

std::optional<ScriptedSnapshot> ScriptedHost::firstSnapshotLeft() {
    std::optional<ScriptedSnapshot> first;
    if (!snapshotsDue_.empty()) first = snapshotsDue_.front();
    while (!sourceEnded_) {
        if (!ahead_) ahead_ = source_->next();
        if (!ahead_) {
            sourceEnded_ = true;
        } else {
            if (!first && ahead_->kind == ScriptCommand::Kind::snapshot) {
                first = ScriptedSnapshot{ahead_->atHundredths, std::move(ahead_->file), ahead_->line};
            }
            ahead_.reset();
        }
    }
    return first;
}

float ScriptedHost::clockSeconds() {
    while (nextClockStep_ < clockSteps_.size() && clockSteps_[nextClockStep_].atHundredths <= elapsed_) {
        clockShift_ += clockSteps_[nextClockStep_++].byHundredths;
    }
    const auto time = source_->startOfDayHundredths() + elapsed_ + clockShift_;
    const auto ofDay = (time % kHundredthsPerDay + kHundredthsPerDay) % kHundredthsPerDay;
    return clockSecondsFromHundredths(static_cast<int>(ofDay));
}

}  // namespace glow
