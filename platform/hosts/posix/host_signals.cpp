/*
 * Catches signals with one shared handler and passes them to ordinary code through file-level
 * state, since a handler is given only a signal number and no object. The constructor makes the
 * pipe and resets the atomics before it installs a handler, and the destructor undoes this in
 * reverse, so a running handler finds its table entry and descriptor ready. Stops and notices are
 * recorded first and then announced by a byte in the pipe, which either the host or the wake
 * thread empties before looking at the record. Fatal signals and faults skip the pipe: they clean
 * up inside the handler and raise the signal again.
 */
#include "platform/hosts/posix/host_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/hosts/posix/file_writing.h"

namespace glow {
namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "signal handlers may only touch lock-free atomics");

// What the handlers share with the rest: written before a handler is
// installed and left alone while one may run.
struct Handled {
    bool installed = false;
    SignalRole role = SignalRole::stop;
    // The handling found at construction, which the destructor puts back and a fatal signal or
    // fault falls back to.
    struct sigaction previous {};
};
std::array<Handled, NSIG> g_handled;
void (*g_restore)() = nullptr;
int g_wakeWriteFd = -1;

std::atomic<int> g_stopSignal{0};
std::atomic<int> g_stopSignalCount{0};
std::array<std::atomic<bool>, NSIG> g_noticed;
std::atomic<bool> g_restoreDone{false};

bool g_inUse = false;
int g_wakePipe[2] = {-1, -1};

void wakeHost() {
    const char byte = 1;
    // Non-blocking: when the pipe is full, a wake-up is on its way already.
    [[maybe_unused]] const ssize_t written = write(g_wakeWriteFd, &byte, 1);
}

extern "C" void onHostSignal(int signal) {
    // The write to the pipe may change errno, and the interrupted code may be just about to read
    // its own.
    const int savedErrno = errno;
    const Handled& handled = g_handled[static_cast<std::size_t>(signal)];
    switch (handled.role) {
        case SignalRole::stop: {
            int none = 0;
            // Succeeds only while the value is 0, so SIGINT (2) followed by SIGTERM (15) leaves 2
            // here and a count of 2.
            g_stopSignal.compare_exchange_strong(none, signal);
            g_stopSignalCount.fetch_add(1);
            wakeHost();
            break;
        }
        case SignalRole::notice:
            g_noticed[static_cast<std::size_t>(signal)].store(true);
            wakeHost();
            break;
        case SignalRole::fatal:
        case SignalRole::fault: {
            // The exchange lets one caller through, so a second fatal signal, or a fault within
            // the cleanup itself, goes straight on to the re-raise.
            if (!g_restoreDone.exchange(true)) {
                removeUnfinishedFiles();
                if (g_restore != nullptr) g_restore();
            }
            // The signal again, with the handling from before (the default
            // where it was ignored): delivered once this handler returns; a
            // fault also comes again from the instruction that caused it.
            struct sigaction next = handled.previous;
            if (next.sa_handler == SIG_IGN) next.sa_handler = SIG_DFL;
            sigaction(signal, &next, nullptr);
            raise(signal);
            break;
        }
    }
    errno = savedErrno;
}

[[noreturn]] void throwSystemError(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void closePair(int (&fds)[2]) {
    for (int& fd : fds) {
        if (fd >= 0) close(fd);
        // Marked as closed, so that closing the pair again does nothing.
        fd = -1;
    }
}

void drain(int fd) {
    std::array<char, 64> bytes{};
    // Ends when the empty pipe makes read() fail, which needs a non-blocking descriptor; a
    // blocking one would hang here.
    while (read(fd, bytes.data(), bytes.size()) > 0) {
    }
}

}  // namespace

HostSignals::HostSignals(std::span<const SignalHandling> signals, HostSignalOptions options) {
    if (g_inUse) throw std::logic_error("signals are handled by another host already");
    // Checked before anything is changed, so a bad number leaves no pipe or handler behind.
    for (const SignalHandling& handling : signals) {
        if (handling.signal <= 0 || handling.signal >= NSIG)
            throw std::invalid_argument("no such signal: " + std::to_string(handling.signal));
    }
    if (pipe2(g_wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) throwSystemError("cannot make a pipe");
    g_inUse = true;
    g_wakeWriteFd = g_wakePipe[1];
    g_restore = options.restore;
    g_restoreDone.store(false);
    g_stopSignal.store(0);
    g_stopSignalCount.store(0);
    for (std::atomic<bool>& noticed : g_noticed)
        noticed.store(false);

    struct sigaction action {};
    action.sa_handler = onHostSignal;
    // Other signals wait while the handler runs, so handlers do not nest on one thread.
    sigfillset(&action.sa_mask);
    action.sa_flags = options.interruptSystemCalls ? 0 : SA_RESTART;
    for (const SignalHandling& handling : signals) {
        Handled& handled = g_handled[static_cast<std::size_t>(handling.signal)];
        struct sigaction previous {};
        sigaction(handling.signal, nullptr, &previous);
        // A signal the caller chose to ignore (nohup, say) stays ignored.
        if (previous.sa_handler == SIG_IGN && handling.role != SignalRole::fault) continue;
        // The entry must be complete before sigaction() below, as the signal may arrive as soon as
        // the handler is in place.
        handled.role = handling.role;
        handled.previous = previous;
        handled.installed = true;
        sigaction(handling.signal, &action, nullptr);
    }
}

HostSignals::~HostSignals() {
    // The wake thread polls the read end of the pipe, so it has to be gone before the pipe is
    // closed.
    stopWakeThread();
    for (int signal = 1; signal < NSIG; ++signal) {
        Handled& handled = g_handled[static_cast<std::size_t>(signal)];
        if (!handled.installed) continue;
        sigaction(signal, &handled.previous, nullptr);
        handled = Handled{};
    }
    // No handler of ours writes to the pipe any more.
    g_wakeWriteFd = -1;
    g_restore = nullptr;
    closePair(g_wakePipe);
    g_inUse = false;
}

std::thread threadTakingNoSignals(std::function<void()> work) {
    // The new thread starts with the mask of the one that makes it.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        std::thread thread(std::move(work));
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return thread;
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
}

int HostSignals::stopSignal() const { return g_stopSignal.load(); }

int HostSignals::stopSignalCount() const { return g_stopSignalCount.load(); }

bool HostSignals::takeNotice(int signal) {
    if (signal <= 0 || signal >= NSIG) return false;
    // Reads and clears in one step, so a signal arriving meanwhile is kept for the next call;
    // several since the last call count as one.
    return g_noticed[static_cast<std::size_t>(signal)].exchange(false);
}

int HostSignals::wakeFd() const { return g_wakePipe[0]; }

void HostSignals::drainWakes() { drain(g_wakePipe[0]); }

void HostSignals::callOnWake(std::function<void()> wake) {
    stopWakeThread();
    if (pipe2(quitWakeThread_, O_CLOEXEC) != 0) throwSystemError("cannot make a pipe");
    try {
        wakeThread_ = threadTakingNoSignals(
            [wakeFd = g_wakePipe[0], quitFd = quitWakeThread_[0], wake = std::move(wake)] {
                std::array<pollfd, 2> waitFor = {pollfd{wakeFd, POLLIN, 0}, pollfd{quitFd, POLLIN, 0}};
                for (;;) {
                    if (poll(waitFor.data(), waitFor.size(), -1) < 0) {
                        if (errno == EINTR) continue;
                        return;
                    }
                    if (waitFor[1].revents != 0) return;
                    // Emptied before the call: a signal that comes while wake() runs leaves a new
                    // byte and causes another round, where draining afterwards could swallow it.
                    drain(wakeFd);
                    wake();
                }
            });
    } catch (...) {
        closePair(quitWakeThread_);
        throw;
    }
}

void HostSignals::stopWakeThread() {
    if (wakeThread_.joinable()) {
        const char quit = 0;
        while (write(quitWakeThread_[1], &quit, 1) < 0 && errno == EINTR) {
        }
        // Waits for a wake() in progress to return, so that function must not itself end up here.
        wakeThread_.join();
    }
    closePair(quitWakeThread_);
}

void HostSignals::actByDefault(int signal) {
    // A signal left ignored at construction was never installed, and so stays ignored here too.
    if (signal <= 0 || signal >= NSIG || !g_handled[static_cast<std::size_t>(signal)].installed) return;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    struct sigaction ours {};
    sigaction(signal, &byDefault, &ours);
    // Delivered to the calling thread before raise() returns, unless blocked there; for SIGTSTP
    // the line after it runs once the process is continued.
    raise(signal);
    sigaction(signal, &ours, nullptr);
}

}  // namespace glow
