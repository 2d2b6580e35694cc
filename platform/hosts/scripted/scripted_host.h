#pragma once

// A host with a virtual clock and a script of key presses, for tests and
// the replay tool. Supports: timed keys queued in script order, snapshots of
// the screen at given times, a start time of day. Shows nothing, sleeps
// never: each pollKey that finds no key moves the clock by one hundredth.
// Extended keys with a scan code the keyboard does not report give no text.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/host.h"
#include "platform/hosts/scripted/script.h"

namespace glow {

// Thrown by pollKey when no key is left to come and no snapshot is pending:
// the program would wait for ever.
class ScriptUsedUp {};

class ScriptedHost : public Host {
public:
    using SnapshotHandler = std::function<void(const ScriptedSnapshot&, const Screen&)>;
    using IdleHandler = std::function<void(const Screen&)>;

    explicit ScriptedHost(Script script);

    void openDisplay(const Screen& screen) override { screen_ = &screen; }
    KeyText pollKey() override;
    float clockSeconds() override;
    void restoreTextMode() override {}

    // Called for each snapshot when its time has come.
    void onSnapshot(SnapshotHandler handler) { snapshotHandler_ = std::move(handler); }
    // Called on every pollKey that finds no key, before the clock moves on.
    void onIdlePoll(IdleHandler handler) { idleHandler_ = std::move(handler); }

    std::int64_t elapsedHundredths() const { return elapsed_; }
    bool snapshotsPending() const { return nextSnapshot_ < script_.snapshots.size(); }
    const ScriptedSnapshot& nextPendingSnapshot() const { return script_.snapshots[nextSnapshot_]; }
    std::uint64_t pollCount() const { return polls_; }

private:
    Script script_;
    const Screen* screen_ = nullptr;
    std::size_t nextKey_ = 0;
    std::size_t nextSnapshot_ = 0;
    std::int64_t elapsed_ = 0;
    std::uint64_t polls_ = 0;
    SnapshotHandler snapshotHandler_;
    IdleHandler idleHandler_;
};

}  // namespace glow
