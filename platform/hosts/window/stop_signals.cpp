/*
 * Turns stop signals into calls of `wake` on an ordinary thread. The handler records the first
 * signal and writes a byte to a pipe; the watcher thread blocks reading it and calls `wake` for
 * each byte. The state is global because a signal handler gets no object pointer.
 */
#include "platform/hosts/window/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace glow {
namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};
// No signal has number 0, so this byte cannot be mistaken for one.
constexpr char kStopWatching = 0;

std::atomic<int> caught{0};
int pipeEnds[2] = {-1, -1};
std::array<struct sigaction, kStopSignals.size()> previousActions;

extern "C" void noteStopSignal(int signalNumber) {
    // write may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    int none = 0;
    // Succeeds only while caught is 0, so later signals do not replace the first.
    caught.compare_exchange_strong(none, signalNumber);
    const char byte = static_cast<char>(signalNumber);
    // Non-blocking: when the pipe is full, a wake-up is already on its way.
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals(std::function<void()> wake) : wake_(std::move(wake)) {
    caught.store(0);
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    // Pipe and watcher exist before any handler can write.
    watcher_ = std::thread([this] { watch(); });
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &action, &previousActions[i]);
}

StopSignals::~StopSignals() {
    // Handlers go first, so that no new signal uses the pipe while it is being closed.
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &previousActions[i], nullptr);
    const char stop = kStopWatching;
    fcntl(pipeEnds[1], F_SETFL, 0);  // the stop byte must get through
    while (write(pipeEnds[1], &stop, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

int StopSignals::caughtSignal() const { return caught.load(); }

void StopSignals::watch() {
    for (;;) {
        char byte = 0;
        const ssize_t count = read(pipeEnds[0], &byte, 1);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0 || byte == kStopWatching) return;
        wake_();
    }
}

}  // namespace glow
