// What a key wait costs when run literally: a loop that polls for a key
// (poll() on a pipe that never gets one) and reads the time of day to the
// hundredth on every turn, for a few seconds, measuring its own CPU time.
// Prints NAME<TAB>VALUE<TAB>UNIT lines.

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Hundredths since local midnight, as the program's clock reads them.
int hundredthsOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
           static_cast<int>(now.tv_nsec / 10'000'000);
}

}  // namespace

int main() {
    int keys[2];
    if (pipe(keys) != 0) {
        std::perror("pipe");
        return 1;
    }
    constexpr double kSeconds = 3.0;
    const double cpuAtStart = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    long long turns = 0;
    long long blinks = 0;
    int blinkTick = hundredthsOfDay() / 50;
    double wall = 0;
    do {
        pollfd key{keys[0], POLLIN, 0};
        if (poll(&key, 1, 0) > 0) break;
        const int halfSeconds = hundredthsOfDay() / 50;
        if (halfSeconds != blinkTick) {
            blinkTick = halfSeconds;
            ++blinks;
        }
        ++turns;
        if (turns % 1024 == 0)
            wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (wall < kSeconds);
    const double cpu = cpuSeconds() - cpuAtStart;
    if (blinks > turns) return 1;  // never; keeps the clock reads in the loop
    std::printf("busy-wait loop: CPU while idle\t%.1f\t%% of a core\n", 100.0 * cpu / wall);
    std::printf("busy-wait loop: turns (poll and clock read)\t%.0f\tturns/s\n",
                static_cast<double>(turns) / wall);
    return 0;
}
