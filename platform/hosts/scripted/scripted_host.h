#pragma once

// A host with a virtual clock and a script of key presses and gestures, for
// tests and the replay tool. Supports: timed keys and gestures queued in
// script order (gestures through the hand every host has,
// platform/gestures/editor_hand.h), boards typed in (the script's own and
// one opened behind the title screen's key, as the other hosts do it),
// snapshots of the screen at given times, a start time of day, a script
// read as the run reaches its commands. Keeps no boards. Shows nothing,
// sleeps never: each pollKey that finds no key moves the clock by one
// hundredth.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gestures/editor_hand.h"
#include "platform/host.h"
#include "platform/input_queue.h"
#include "platform/keeping/board_keeping.h"
#include "platform/script/script.h"

namespace glow {

// Thrown by pollKey when no key is left to come and no snapshot is pending:
// the program would wait for ever.
class ScriptUsedUp {};

// The time of day jumps, as when the user sets the clock or daylight saving
// time begins or ends: from `atHundredths` of script time on, the time of day
// is `byHundredths` later (earlier when negative) than it was.
struct ClockStep {
    std::int64_t atHundredths = 0;
    std::int64_t byHundredths = 0;
};

class ScriptedHost : public Host {
public:
    using SnapshotHandler = std::function<void(const ScriptedSnapshot&, const Screen&)>;
    using IdleHandler = std::function<void(const Screen&)>;

    explicit ScriptedHost(Script script);
    // Takes each command from `source` when the run reaches its time; a
    // ScriptError from the source comes out of pollKey.
    explicit ScriptedHost(std::unique_ptr<ScriptSource> source);

    void openDisplay(const Screen& screen) override { screen_ = &screen; }
    KeyText pollKey() override;
    float clockSeconds() override;
    void restoreTextMode() override { keeping_.finish(); }
    // The program's board for the gestures, and a board to open, typed in
    // behind the title screen's key.
    void handleBoard(const BoardHandling& handling) override {
        hand_.start(handling);
        keeping_.start(handling, {}, hand_, {});  // keeps nothing, so tells nothing
    }

    // Called for each snapshot when its time has come.
    void onSnapshot(SnapshotHandler handler) { snapshotHandler_ = std::move(handler); }
    // Called on every pollKey that finds no key, before the clock moves on.
    void onIdlePoll(IdleHandler handler) { idleHandler_ = std::move(handler); }

    // Steps of the time of day, in order of time. For tests: replay scripts
    // have no such command.
    void setClockSteps(std::vector<ClockStep> steps) { clockSteps_ = std::move(steps); }

    // After the run: reads the rest of the script and gives the first
    // snapshot that was not taken. Throws ScriptError for a malformed line.
    std::optional<ScriptedSnapshot> firstSnapshotLeft();

    std::int64_t elapsedHundredths() const { return elapsed_; }
    std::uint64_t pollCount() const { return polls_; }
    std::size_t keysTaken() const { return keysTaken_; }
    EditorHand& hand() { return hand_; }
    void endStep() { hand_.endStep(); }
    // Called with each key pollKey returns, as a host hands it to the
    // program and its journal.
    void onKeyTaken(std::function<void(const KeyText&)> handler) { keyHandler_ = std::move(handler); }

private:
    bool queueInputDue();

    std::unique_ptr<ScriptSource> source_;
    int startOfDayHundredths_;
    // The first command read whose time had not come yet, when aheadRead_.
    ScriptCommand ahead_;
    bool aheadRead_ = false;
    bool sourceEnded_ = false;
    // Snapshots whose time has come, read while keys of that time remained.
    std::deque<ScriptedSnapshot> snapshotsDue_;
    InputQueue queue_;
    EditorHand hand_;
    BoardKeeping keeping_;
    const Screen* screen_ = nullptr;
    std::size_t keysTaken_ = 0;
    std::int64_t elapsed_ = 0;
    std::uint64_t polls_ = 0;
    std::vector<ClockStep> clockSteps_;
    std::size_t nextClockStep_ = 0;
    std::int64_t clockShift_ = 0;
    SnapshotHandler snapshotHandler_;
    IdleHandler idleHandler_;
    std::function<void(const KeyText&)> keyHandler_;
};

}  // namespace glow
