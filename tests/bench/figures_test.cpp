#include "tests/bench/figures.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace glow::bench {
namespace {

struct LineCase {
    std::vector<std::vector<double>> runs;
    std::vector<std::string> failures;
    std::string expected;
};

TEST(BenchFigure, MedianWithRangeAndFailedRunsApart) {
    const LineCase cases[] = {
        {{{3}, {1}, {2}}, {}, "f\t2.0 (1.0-3.0)\tms"},
        {{{1}, {2}, {3}, {10}}, {}, "f\t2.5 (1.0-10.0)\tms"},
        {{{0.3}}, {}, "f\t0.3\tms"},
        // A failed run is never sorted in as a value.
        {{{1}, {3}}, {"timed out"}, "f\t2.0 (1.0-3.0)\tms; 1 of 3 runs failed: timed out"},
        {{}, {"no picture", "no window"}, "f\tfailed\tms; 2 of 2 runs failed: no picture"},
        // A run of many samples is one run.
        {{{1, 2, 4}}, {"lost"}, "f\t2.0 (1.0-4.0)\tms; 1 of 2 runs failed: lost"},
    };
    for (const LineCase& test : cases) {
        Figure figure("f", "ms", 1);
        for (const auto& run : test.runs)
            figure.addRun(run);
        for (const std::string& reason : test.failures)
            figure.fail(reason);
        EXPECT_EQ(figure.line(), test.expected);
    }
}

TEST(BenchFigureRun, AFailedRunCountsOnlyForTheFiguresItHadNotTaken) {
    Figure typed("typed", "s", 1);
    Figure fullScreen("full screen", "s", 1);
    {
        FigureRun run({&typed, &fullScreen});
        run.add(typed, 1);
        run.add(fullScreen, 2);
        run.fail("after the run");  // every figure taken: nothing fails
    }
    {
        FigureRun run({&typed, &fullScreen});
        run.add(typed, 3);
        run.fail("no full screen");
    }
    EXPECT_EQ(typed.line(), "typed\t2.0 (1.0-3.0)\ts");
    EXPECT_EQ(fullScreen.line(), "full screen\t2.0\ts; 1 of 2 runs failed: no full screen");
}

double threadCpuSeconds() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

TEST(BenchCpuTime, CountsEveryThreadAlsoThoseThatEnded) {
    const std::optional<std::int64_t> before = cpuNanoseconds(getpid());
    ASSERT_TRUE(before.has_value());
    // Two threads that each spend 0.1 s on a CPU; the first has ended when
    // the time is read, the second still runs.
    std::atomic<bool> stop = false;
    std::thread ended([] {
        while (threadCpuSeconds() < 0.1) {
        }
    });
    ended.join();
    std::atomic<bool> spent = false;
    std::thread running([&] {
        while (threadCpuSeconds() < 0.1) {
        }
        spent = true;
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!spent)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::optional<std::int64_t> after = cpuNanoseconds(getpid());
    stop = true;
    running.join();
    ASSERT_TRUE(after.has_value());
    // utime and stime are each rounded down to a clock tick.
    EXPECT_GE(*after - *before, 180'000'000);
}

TEST(BenchProcessStatus, ThreadsAndPeakMemoryOfARunningProcess) {
    const std::optional<double> peakBefore = peakResidentMebibytes(getpid());
    ASSERT_TRUE(peakBefore);
    std::atomic<bool> stop = false;
    const auto wait = [&] {
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // Counted with one thread of the test's running and with two: a
    // sanitizer's runtime starts a thread of its own with the first.
    std::thread waiting(wait);
    const std::optional<int> threadsBefore = threadCount(getpid());
    ASSERT_TRUE(threadsBefore);
    std::thread alsoWaiting(wait);
    // 64 MiB touched page by page, then given back: the peak stays.
    constexpr std::size_t kBytes = 64u << 20;
    {
        std::vector<char> touched(kBytes, 1);
        EXPECT_EQ(threadCount(getpid()), *threadsBefore + 1);
        EXPECT_EQ(touched[kBytes - 1], 1);
    }
    stop = true;
    waiting.join();
    alsoWaiting.join();
    EXPECT_GE(*peakResidentMebibytes(getpid()), *peakBefore + 60);
    // A process that is gone has no figures.
    EXPECT_FALSE(threadCount(-1));
    EXPECT_FALSE(peakResidentMebibytes(-1));
}

}  // namespace
}  // namespace glow::bench
