#pragma once

// SIGINT, SIGTERM and SIGHUP stop the run. While a StopSignals object lives,
// such a signal is noted and `wake` runs on a watcher thread (the signal
// handler itself only writes one byte to a pipe), so that a host sleeping in
// its event wait can be woken by something safe to call from a thread.

#include <atomic>
#include <functional>
#include <thread>

namespace glow {

class StopSignals {
public:
    // Installs the handlers. Only one object may exist at a time. Throws
    // std::system_error when the pipe or the thread cannot be made.
    explicit StopSignals(std::function<void()> wake);
    // Puts back the handlers that were there before.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first stop signal caught, 0 while none was.
    int caughtSignal() const;

private:
    void watch();

    std::function<void()> wake_;
    std::thread watcher_;
};

}  // namespace glow
