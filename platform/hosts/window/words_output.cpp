#include "platform/hosts/window/words_output.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace glow {
namespace {

// Writes `text` whole unless `descriptor` would block or fails: whether it
// may be written to again. A closed pipe's SIGPIPE is taken here, so that
// it ends nothing.
bool writeWithoutWaiting(int descriptor, const std::string& text) {
    pollfd ready{descriptor, POLLOUT, 0};
    if (poll(&ready, 1, 0) != 1) return true;
    if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const bool pending = [&] {
        sigset_t waiting;
        sigpending(&waiting);
        return sigismember(&waiting, SIGPIPE) == 1;
    }();
    // A line shorter than a pipe's atomic size goes whole into a pipe with
    // room, which poll has just said there is.
    const ssize_t written = write(descriptor, text.data(), text.size());
    const int error = errno;
    if (written < 0 && error == EPIPE && !pending) {
        const timespec none{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written >= 0 || error == EAGAIN || error == EINTR;
}

// A pipe or a file; not a terminal, /dev/null or the journal's socket
// that a desktop's launcher leaves on standard output.
bool takesLines(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return false;
    return S_ISFIFO(status.st_mode) || S_ISREG(status.st_mode);
}

}  // namespace

WordsOutput::WordsOutput(int descriptor) : descriptor_(descriptor), writes_(takesLines(descriptor)) {}

void WordsOutput::say(const std::string& line) {
    if (!writes_) return;
    writes_ = writeWithoutWaiting(descriptor_, line + "\n");
}

}  // namespace glow
