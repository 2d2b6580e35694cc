/*
 * Sums up benchmark samples as tab-separated table lines and reads CPU time, memory and thread
 * counts of live processes from /proc. A FigureRun passes each value on to its Figure and
 * remembers which figures are still owed one, so a failure is charged to those alone. A CpuMeter
 * reads CPU time and clock once when built and again on request, and divides the differences. A
 * process that cannot be read yields nullopt rather than zero.
 */
#include "tests/bench/figures.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace glow::bench {
namespace {

std::string number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Takes a copy, so sorting leaves the caller's samples in order. The list must not be empty: with
// no values, middle - 1 would wrap around. For 1, 2, 3, 10 it averages the two middle values to
// 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::optional<std::int64_t> firstNumberIn(const std::string& path) {
    std::ifstream file(path);
    std::int64_t value = 0;
    if (file >> value) return value;
    return std::nullopt;
}

// utime + stime of the whole process, threads that have ended included,
// in nanoseconds (the kernel rounds it down to clock ticks).
std::optional<std::int64_t> processTickNanoseconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // The command name may itself hold spaces and parentheses, so fields are counted from the last
    // closing one.
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return std::nullopt;
    // After the command's closing parenthesis: state is field 3, utime 14, stime 15.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    std::int64_t ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) ticks += std::stoll(field);
    }
    // At 100 ticks a second a tick is 10,000,000 ns, so 7 user and 3 system ticks give 100 ms.
    return ticks * (1'000'000'000LL / sysconf(_SC_CLK_TCK));
}

// The text after "NAME:" in /proc/PID/status.
std::optional<std::string> statusField(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon must follow at once, or a longer field name with the same beginning would
        // match.
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':')
            return line.substr(name.size() + 1);
    }
    return std::nullopt;
}

std::int64_t wallNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string Figure::line() const {
    std::string value = "failed";
    if (!values_.empty()) {
        const auto [lowest, highest] = std::minmax_element(values_.begin(), values_.end());
        value = number(median(values_), decimals_);
        // A single sample has no range to show.
        if (values_.size() > 1)
            value += " (" + number(*lowest, decimals_) + "-" + number(*highest, decimals_) + ")";
    }
    std::string unit = unit_;
    if (!failures_.empty()) {
        unit += "; " + std::to_string(failures_.size()) + " of " + std::to_string(runs_) +
                " runs failed: " + failures_.front();
    }
    return bench::line(name_, value, unit);
}

void FigureRun::add(Figure& figure, double value) {
    figure.add(value);
    // Figures are matched by address, so the run must be given the same objects it was built with.
    pending_.erase(std::remove(pending_.begin(), pending_.end(), &figure), pending_.end());
}

void FigureRun::fail(const std::string& reason) {
    for (Figure* figure : pending_)
        figure->fail(reason);
    // Emptied so that a second failure of the same run is not counted again.
    pending_.clear();
}

std::string line(const std::string& name, const std::string& value, const std::string& unit) {
    return name + "\t" + value + "\t" + unit;
}

std::optional<std::int64_t> cpuNanoseconds(pid_t pid) {
    // Each thread's schedstat starts with its time on a CPU in nanoseconds:
    // the figure that utime + stime are rounded down from.
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr) return std::nullopt;
    std::int64_t threads = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        // A thread may end between the listing and this read; it then adds nothing here.
        threads += firstNumberIn(tasks + "/" + entry->d_name + "/schedstat").value_or(0);
    }
    closedir(folder);
    // Threads that have ended are only in the process's own utime + stime;
    // count them once they reach more than the rounding of that figure.
    const std::optional<std::int64_t> whole = processTickNanoseconds(pid);
    if (!whole) return std::nullopt;
    const std::int64_t tick = 1'000'000'000LL / sysconf(_SC_CLK_TCK);
    // With 10 ms ticks, 200 ms whole against 100 ms in live threads returns 200; 120 against 125
    // returns the finer 125.
    return *whole - threads > tick ? *whole : threads;
}

std::optional<double> peakResidentMebibytes(pid_t pid) {
    const std::optional<std::string> kibibytes = statusField(pid, "VmHWM");
    if (!kibibytes) return std::nullopt;
    // The conversion skips the blanks before the number and stops at the unit behind it.
    return std::stod(*kibibytes) / 1024.0;
}

std::optional<int> threadCount(pid_t pid) {
    const std::optional<std::string> threads = statusField(pid, "Threads");
    if (!threads) return std::nullopt;
    return std::stoi(*threads);
}

CpuMeter::CpuMeter(std::vector<pid_t> pids) : pids_(std::move(pids)), startWall_(wallNanoseconds()) {
    for (const pid_t pid : pids_)
        start_.push_back(cpuNanoseconds(pid));
}

std::vector<std::optional<double>> CpuMeter::percentOfACore() const {
    // The clock is read before the processes, as in the constructor, so both ends of the stretch
    // are taken alike. 50 ms of CPU time over 2 s gives 2.5.
    const auto wall = static_cast<double>(wallNanoseconds() - startWall_);
    std::vector<std::optional<double>> shares;
    for (std::size_t i = 0; i < pids_.size(); ++i) {
        const std::optional<std::int64_t> now = cpuNanoseconds(pids_[i]);
        if (now && start_[i] && wall > 0) {
            shares.emplace_back(100.0 * static_cast<double>(*now - *start_[i]) / wall);
        } else {
            // An empty entry keeps the results in step with the order of the pids.
            shares.emplace_back();
        }
    }
    return shares;
}

}  // namespace glow::bench
