#pragma once

// POSIX signals as the window and terminal hosts take them. Each signal handled has a role:
//
//   stop    ends the run: the first one is kept, and the host exits with
//           128 + its number (SIGINT, SIGTERM, SIGHUP...);
//   notice  is noted for the host to act on (SIGWINCH, SIGTSTP, SIGCONT);
//   fatal   ends the process as it would have without the host, after the
//           files being written were removed (removeUnfinishedFiles) and
//           the host's restore hook gave back what it changed (SIGUSR1...);
//   fault   the same for the signals of a crash (SIGSEGV, SIGABRT...).
//
// A stop, notice or fatal signal that was ignored when the handling began
// stays ignored (nohup); a fault is handled in any case, as the system
// delivers it even then. The handlers only note the signal and write a byte
// to a pipe, which wakes the host: it waits for wakeFd() to be readable
// (poll, ppoll), or has a thread wait for it and call a function of its own
// (callOnWake), for event loops that cannot wait on a descriptor.

#include <cstdint>
#include <functional>
#include <span>
#include <thread>

namespace glow {

enum class SignalRole : std::uint8_t { stop, notice, fatal, fault };

struct SignalHandling {
    int signal;
    SignalRole role;
};

struct HostSignalOptions {
    // Called inside the handler of a fatal signal or a fault, once, before
    // the signal takes its course. Must be async-signal-safe.
    void (*restore)() = nullptr;
    // Whether system calls that a signal interrupts fail with EINTR, which
    // lets a host notice a stop while it blocks in write(); else they are
    // restarted. Waits (poll, ppoll, select) are never restarted.
    bool interruptSystemCalls = false;
};

// Starts `work` on a thread that takes no signals: they go to the host's
// own threads, which must see them interrupt their waits and writes.
// Throws std::system_error when the thread cannot start.
std::thread threadTakingNoSignals(std::function<void()> work);

class HostSignals {
public:
    // Installs the handlers. Only one object may exist at a time: throws
    // std::logic_error for a second, std::system_error when the pipe cannot
    // be made.
    HostSignals(std::span<const SignalHandling> signals, HostSignalOptions options = {});
    // Stops the wake thread and puts back the handling that was there before.
    ~HostSignals();
    HostSignals(const HostSignals&) = delete;
    HostSignals& operator=(const HostSignals&) = delete;

    // The first stop signal caught, 0 while none was.
    int stopSignal() const;
    // How many stop signals were caught so far.
    int stopSignalCount() const;
    // Whether `signal` (a notice) came since the last call for it.
    bool takeNotice(int signal);

    // Readable after each signal caught; read it empty with drainWakes.
    int wakeFd() const;
    void drainWakes();
    // Calls `wake` on a thread of its own after each signal caught. The
    // pipe is that thread's from then on: not for use with wakeFd.
    // Throws std::system_error when the thread cannot start.
    void callOnWake(std::function<void()> wake);

    // Lets `signal` take its default course right here (SIGTSTP: the process
    // stops until SIGCONT), then handles it again as before.
    void actByDefault(int signal);

private:
    void stopWakeThread();

    std::thread wakeThread_;
    int quitWakeThread_[2] = {-1, -1};
};

}  // namespace glow
