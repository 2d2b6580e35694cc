#pragma once

// What the benchmark programs share: one figure's samples summed up as a
// table line, and what /proc tells of a running process.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glow::bench {

// The samples of one figure, from several runs. A run that could not measure
// is counted as failed with its reason and never enters the median.
class Figure {
public:
    Figure(std::string name, std::string unit, int decimals)
        : name_(std::move(name)), unit_(std::move(unit)), decimals_(decimals) {}

    // One run's samples (a run may take several, as of keys).
    void addRun(const std::vector<double>& samples) {
        values_.insert(values_.end(), samples.begin(), samples.end());
        ++runs_;
    }
    void add(double value) { addRun({value}); }
    void fail(const std::string& reason) {
        failures_.push_back(reason);
        ++runs_;
    }
    const std::string& name() const { return name_; }

    // NAME<TAB>VALUE<TAB>UNIT: the median with the lowest and highest sample,
    // "0.05 (0.03-0.08)", of all samples, or "failed"; the unit says how many
    // runs failed and the first reason.
    std::string line() const;

private:
    std::string name_;
    std::string unit_;
    int decimals_;
    std::vector<double> values_;
    std::vector<std::string> failures_;
    std::size_t runs_ = 0;
};

// One run of several figures: when it fails part way, the figures it had
// not taken yet count it as failed, with the reason.
class FigureRun {
public:
    explicit FigureRun(std::vector<Figure*> figures) : pending_(std::move(figures)) {}
    void add(Figure& figure, double value);
    void fail(const std::string& reason);

private:
    std::vector<Figure*> pending_;
};

// A figure of a single value, or of a reason it was not measured.
std::string line(const std::string& name, const std::string& value, const std::string& unit);

// On-CPU time of every thread of a process so far, in nanoseconds; nullopt
// when the process is gone.
std::optional<std::int64_t> cpuNanoseconds(pid_t pid);

// The process's peak resident memory (VmHWM) in MiB; nullopt when it is gone.
std::optional<double> peakResidentMebibytes(pid_t pid);

// How many threads the process has now; nullopt when it is gone.
std::optional<int> threadCount(pid_t pid);

// The share of a core that each of some processes uses over the same stretch of time.
class CpuMeter {
public:
    explicit CpuMeter(std::vector<pid_t> pids);
    // Per process, in % of a core since construction; nullopt for one that went away.
    std::vector<std::optional<double>> percentOfACore() const;

private:
    std::vector<pid_t> pids_;
    std::vector<std::optional<std::int64_t>> start_;
    std::int64_t startWall_;
};

}  // namespace glow::bench
