// The blink against the clock: across midnight and when the time of day
// jumps (the user sets the clock, daylight saving time), in each of the three
// waits that blink.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/scripted_run.h"
#include "platform/numbers.h"
#include "tests/scenario.h"

namespace glow {
namespace {

struct Wait {
    const char* name;
    Phase phase;
    const char* keysBefore;  // the keys that lead into the wait, from time 0
    int column;              // where the block blinks
    int row;
};

// Each wait lasts from its keys to 10.00 s of script time.
const Wait kWaits[] = {
    {"title", Phase::title, "", 34, 20},
    {"editor", Phase::editing, "0.20 key Enter\n", 1, 1},
    {"farewell", Phase::farewell, "0.20 key Enter\n0.30 key Esc\n", 33, 19},
};
constexpr std::int64_t kWaitEnds = 1000;

struct BlinkLog {
    std::vector<std::int64_t> toggles;   // script times at which the block came or went
    std::vector<std::int64_t> expected;  // the polls at which the half-second count changed
    std::int64_t firstPoll = -1;
    std::int64_t lastPoll = -1;
    int screenDisagreements = 0;  // polls at which the block on the screen and the flag differ
};

// Runs the program into `wait` and idles there, with the clock stepped as
// given; records every poll of the wait.
BlinkLog watchBlink(const Wait& wait, const std::string& clockLine, std::vector<ClockStep> steps = {}) {
    ScriptedRun run(
        parseScript(clockLine + wait.keysBefore + "10.00 key Enter\n10.10 key Esc\n10.20 key Esc\n"));
    ScriptedHost& host = run.host();
    const Program& program = run.program();
    host.setClockSteps(std::move(steps));
    BlinkLog log;
    float lastFlag = 0;
    float lastCount = 0;
    host.onIdlePoll([&](const Screen& screen) {
        const std::int64_t now = host.elapsedHundredths();
        if (program.phase() != wait.phase || now >= kWaitEnds) return;
        const float flag = program.state().cursorShown;
        const float count = halfSecondCount(host.clockSeconds());
        if (log.firstPoll >= 0) {
            if (flag != lastFlag) log.toggles.push_back(now);
            if (count != lastCount) log.expected.push_back(now);
        } else {
            log.firstPoll = now;
        }
        log.lastPoll = now;
        lastFlag = flag;
        lastCount = count;
        if (test::cellPixels(screen.pixels(), wait.column, wait.row) != test::drawnCell(32, 0, flag == 1)) {
            ++log.screenDisagreements;
        }
    });
    EXPECT_EQ(run.run(), ScriptedRunEnd::programEnded);
    return log;
}

// The longest stretch of the wait without a toggle, in hundredths.
std::int64_t longestStill(const BlinkLog& log) {
    std::int64_t longest = 0;
    std::int64_t since = log.firstPoll;
    for (std::int64_t toggle : log.toggles) {
        longest = std::max(longest, toggle - since);
        since = toggle;
    }
    return std::max(longest, log.lastPoll - since);
}

std::vector<std::int64_t> everyHalfSecond(std::int64_t after, std::int64_t before) {
    std::vector<std::int64_t> times;
    for (std::int64_t t = (after / 50 + 1) * 50; t < before; t += 50)
        times.push_back(t);
    return times;
}

TEST(ClockSteps, MoveTheScriptedTimeOfDayFromTheirTimeOn) {
    ScriptedHost host(parseScript("clock 00:00:00.01\n1.00 key A\n"));
    host.setClockSteps({{2, -5}, {2, 1}, {4, 100}});
    EXPECT_EQ(host.clockSeconds(), 0.01f);
    EXPECT_EQ(host.pollKey(), "");
    EXPECT_EQ(host.clockSeconds(), 0.02f);
    EXPECT_EQ(host.pollKey(), "");
    EXPECT_EQ(host.clockSeconds(), 86399.99f);  // back two hundredths, across midnight
    EXPECT_EQ(host.pollKey(), "");
    EXPECT_EQ(host.pollKey(), "");
    EXPECT_EQ(host.clockSeconds(), 1.01f);
}

TEST(ClockAtMidnight, EachWaitBlinksAtEveryBoundaryAcrossIt) {
    for (const Wait& wait : kWaits) {
        SCOPED_TRACE(wait.name);
        // Midnight falls at 3.00 s of script time, inside every wait.
        const BlinkLog log = watchBlink(wait, "clock 23:59:57.00\n");
        ASSERT_LT(log.firstPoll, 300);
        EXPECT_EQ(log.toggles, everyHalfSecond(log.firstPoll, kWaitEnds));
        EXPECT_EQ(log.screenDisagreements, 0);
    }
}

TEST(ClockStepping, BlinkNeverStandsStillForMoreThanHalfASecondExtra) {
    struct Step {
        const char* name;
        std::int64_t at;
        std::int64_t by;
    };
    const Step steps[] = {
        {"back one hour, daylight saving ends", 325, -60 * 60 * 100},
        {"back within the same half second", 340, -30},
        {"back exactly half a second", 310, -50},
        {"back one hundredth, just past a boundary", 300, -1},
        {"back twelve hours, across midnight", 480, -12 * 60 * 60 * 100},
        {"forward one hour, daylight saving begins", 325, 60 * 60 * 100},
    };
    for (const Wait& wait : kWaits) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(wait.name) + ": " + step.name);
            const BlinkLog log = watchBlink(wait, "clock 12:00:00.00\n", {{step.at, step.by}});
            EXPECT_EQ(log.toggles, log.expected);
            // Normally still for half a second; a step within one half
            // second adds at most that step's length to it.
            EXPECT_LT(longestStill(log), 100);
            const auto next = std::lower_bound(log.toggles.begin(), log.toggles.end(), step.at);
            ASSERT_NE(next, log.toggles.end());
            EXPECT_LE(*next - step.at, 50) << "first toggle after the step";
            EXPECT_EQ(log.screenDisagreements, 0);
        }
    }
}

}  // namespace
}  // namespace glow
