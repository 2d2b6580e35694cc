#include "platform/hosts/scripted/scripted_host.h"

#include "platform/numbers.h"

namespace glow {

ScriptedHost::ScriptedHost(Script script) : script_(std::move(script)) {}

KeyText ScriptedHost::pollKey() {
    ++polls_;
    if (nextKey_ < script_.keys.size() && script_.keys[nextKey_].atHundredths <= elapsed_) {
        // The clock stands still, as a key was waiting, also for one that
        // the platform takes without a text (Platform::pollKey).
        return script_.keys[nextKey_++].text;
    }
    if (idleHandler_ && screen_ != nullptr) idleHandler_(*screen_);
    while (snapshotsPending() && script_.snapshots[nextSnapshot_].atHundredths <= elapsed_) {
        const ScriptedSnapshot& snapshot = script_.snapshots[nextSnapshot_++];
        if (snapshotHandler_ && screen_ != nullptr) snapshotHandler_(snapshot, *screen_);
    }
    if (nextKey_ == script_.keys.size() && !snapshotsPending()) throw ScriptUsedUp{};
    ++elapsed_;
    return {};
}

float ScriptedHost::clockSeconds() {
    while (nextClockStep_ < clockSteps_.size() && clockSteps_[nextClockStep_].atHundredths <= elapsed_) {
        clockShift_ += clockSteps_[nextClockStep_++].byHundredths;
    }
    const auto time = script_.startOfDayHundredths + elapsed_ + clockShift_;
    const auto ofDay = (time % kHundredthsPerDay + kHundredthsPerDay) % kHundredthsPerDay;
    return clockSecondsFromHundredths(static_cast<int>(ofDay));
}

}  // namespace glow
