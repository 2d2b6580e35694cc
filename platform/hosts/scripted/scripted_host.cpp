#include "platform/hosts/scripted/scripted_host.h"

#include "platform/numbers.h"

namespace glow {

ScriptedHost::ScriptedHost(Script script) : script_(std::move(script)) {}

KeyText ScriptedHost::pollKey() {
    ++polls_;
    if (nextKey_ < script_.keys.size() && script_.keys[nextKey_].atHundredths <= elapsed_) {
        const KeyText& text = script_.keys[nextKey_++].text;
        // An extended key the PC keyboard does not report (Alt+Esc, keypad 5...)
        // is taken from the queue without a text; the clock stands still, as
        // a key was waiting.
        if (text.size() == 2 && !isReportedScanCode(static_cast<std::uint8_t>(text[1]))) return {};
        return text;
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
