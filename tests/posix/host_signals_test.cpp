// Signal handling shared by the window and terminal hosts: stops, notices, the restore
// hook of fatal signals, ignored signals left ignored, waking the host.

#include "platform/hosts/posix/host_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace glow {
namespace {

using namespace std::chrono_literals;

// The last entry is a notice and not a stop, so the same table also shows that SIGWINCH leaves
// stopSignal() at 0.
constexpr SignalHandling kStops[] = {{SIGINT, SignalRole::stop},
                                     {SIGTERM, SignalRole::stop},
                                     {SIGHUP, SignalRole::stop},
                                     {SIGWINCH, SignalRole::notice}};

// With a null new action sigaction only reports the current one, so looking does not change the
// handling.
void (*handlerOf(int signal))(int) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

// With a timeout of 0 this asks whether a wake is pending right now. A timeout (0) and an error
// (-1) from poll both count as not readable.
bool readable(int fd, int timeoutMilliseconds) {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, timeoutMilliseconds) == 1;
}

TEST(HostSignals, TheFirstStopSignalIsKeptAndEachWakesTheHost) {
    HostSignals signals(kStops);
    EXPECT_EQ(signals.stopSignal(), 0);
    EXPECT_FALSE(readable(signals.wakeFd(), 0));
    raise(SIGTERM);
    EXPECT_EQ(signals.stopSignal(), SIGTERM);
    EXPECT_TRUE(readable(signals.wakeFd(), 0));
    signals.drainWakes();
    EXPECT_FALSE(readable(signals.wakeFd(), 0));
    // A different second stop: SIGTERM stays the one reported, the count goes to 2, and the
    // descriptor drained above becomes readable again.
    raise(SIGINT);
    EXPECT_EQ(signals.stopSignal(), SIGTERM);
    EXPECT_EQ(signals.stopSignalCount(), 2);
    EXPECT_TRUE(readable(signals.wakeFd(), 0));
}

TEST(HostSignals, NoticesAreTakenOnce) {
    HostSignals signals(kStops);
    EXPECT_FALSE(signals.takeNotice(SIGWINCH));
    raise(SIGWINCH);
    // Two signals before one take merge into a single notice, so the second take finds nothing.
    raise(SIGWINCH);
    EXPECT_TRUE(signals.takeNotice(SIGWINCH));
    EXPECT_FALSE(signals.takeNotice(SIGWINCH));
    EXPECT_EQ(signals.stopSignal(), 0);
}

TEST(HostSignals, AnIgnoredSignalStaysIgnoredAndTheHandlingBeforeComesBack) {
    const auto before = handlerOf(SIGINT);
    signal(SIGHUP, SIG_IGN);  // as nohup starts a program
    {
        // The inner scope ends this object's life, so the checks after it see the handling its
        // destructor leaves.
        HostSignals signals(kStops);
        EXPECT_NE(handlerOf(SIGINT), before);
        raise(SIGHUP);
        EXPECT_EQ(signals.stopSignal(), 0);
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGINT), before);
    // Signal handling belongs to the whole process: left ignored, SIGHUP would never wake the host
    // in a later test that raises it.
    signal(SIGHUP, SIG_DFL);
}

TEST(HostSignals, OnlyOneAtATime) {
    HostSignals signals(kStops);
    EXPECT_THROW(HostSignals second(kStops), std::logic_error);
}

TEST(HostSignals, AWakeThreadCallsTheHostsFunction) {
    // Declared before signals and so destroyed after it, because the function given to callOnWake
    // refers to it. It is atomic since that function runs on another thread.
    std::atomic<int> wakes{0};
    HostSignals signals(kStops);
    signals.callOnWake([&] { ++wakes; });
    raise(SIGHUP);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (wakes == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_GE(wakes, 1);
    EXPECT_EQ(signals.stopSignal(), SIGHUP);
}

// What a child process that got `signal` with the hook in place wrote and
// how it ended.
struct ChildEnd {
    std::string written;
    int deathSignal = 0;  // 0: it exited
};

// The signal is raised in a forked child, since a fatal one ends the process that gets it. The
// child reports through a pipe, and the parent reads to its end before collecting the status.
ChildEnd runChildThatGets(int signal, SignalRole role, bool ignoredBefore) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    // Being static lets the restore hook, a lambda without captures, reach it; each call stores
    // the descriptor of its own pipe.
    static int hookFd = -1;
    hookFd = pipeFds[1];
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const rlimit noCoreFile{0, 0};
        setrlimit(RLIMIT_CORE, &noCoreFile);
        // This comes before HostSignals is made, so that it finds the signal already ignored.
        if (ignoredBefore) std::signal(signal, SIG_IGN);
        const SignalHandling handling[] = {{signal, role}};
        HostSignalOptions options;
        // The hook runs while a signal is being handled, where only async-signal-safe calls such
        // as write are allowed.
        options.restore = [] { [[maybe_unused]] const ssize_t n = write(hookFd, "restored", 8); };
        HostSignals signals(handling, options);
        raise(signal);
        // Reached only if raise returns, that is, if the signal did not end the child.
        [[maybe_unused]] const ssize_t n = write(hookFd, ", went on", 9);
        _exit(0);
    }
    // While the parent holds its own write end open, the read loop below would never see the end
    // of the pipe.
    close(pipeFds[1]);
    ChildEnd end;
    char buffer[64];
    ssize_t count = 0;
    while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        end.written.append(buffer, static_cast<std::size_t>(count));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) end.deathSignal = WTERMSIG(status);
    return end;
}

TEST(HostSignals, AFatalSignalRestoresFirstThenEndsTheProcessAsBefore) {
    const ChildEnd fatal = runChildThatGets(SIGUSR1, SignalRole::fatal, false);
    EXPECT_EQ(fatal.written, "restored");
    EXPECT_EQ(fatal.deathSignal, SIGUSR1);

    const ChildEnd ignored = runChildThatGets(SIGUSR1, SignalRole::fatal, true);
    EXPECT_EQ(ignored.written, ", went on") << "an ignored fatal signal stays ignored";
    EXPECT_EQ(ignored.deathSignal, 0);

    const ChildEnd fault = runChildThatGets(SIGABRT, SignalRole::fault, true);
    EXPECT_EQ(fault.written, "restored") << "a fault is handled even when ignored";
    EXPECT_EQ(fault.deathSignal, SIGABRT);
}

}  // namespace
}  // namespace glow
