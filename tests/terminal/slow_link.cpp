// glow_slow_link [--gap=MS] PROGRAM [ARGUMENT...]: runs PROGRAM on a
// pseudo-terminal of its own, between it and the terminal this runs in, as a
// slow SSH link with jitter would be: what is typed reaches the program with
// the byte after every ESC held back until MS milliseconds (default 200)
// after the ESC, so that each escape sequence comes in two parts. What the
// program writes passes at once, and the terminal's size follows. The
// terminal is raw meanwhile and given back at the end. Exits with the
// program's status (128 + N after its death by signal N); 2 for a bad
// command line, 1 when the program cannot be run.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_stopSignal = 0;

void noteResize(int /*signal*/) { g_resized = 1; }
void noteStop(int signal) { g_stopSignal = signal; }

void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);  // no SA_RESTART: poll returns
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<int> gapOf(std::string_view argument) {
    constexpr std::string_view kPrefix = "--gap=";
    if (!argument.starts_with(kPrefix)) return std::nullopt;
    argument.remove_prefix(kPrefix.size());
    int milliseconds = 0;
    const auto [end, error] =
        std::from_chars(argument.data(), argument.data() + argument.size(), milliseconds);
    if (error != std::errc() || end != argument.data() + argument.size() || milliseconds < 0 ||
        milliseconds > 60'000)
        return std::nullopt;
    return milliseconds;
}

winsize sizeOf(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        size.ws_col = 80;
        size.ws_row = 24;
    }
    return size;
}

// The typed bytes on their way to the program: everything up to an ESC goes
// at once, what follows it once the gap after it has passed.
class Link {
public:
    explicit Link(std::chrono::milliseconds gap) : gap_(gap) {}

    void typed(std::string_view bytes) { held_.append(bytes); }
    bool holding() const { return !held_.empty(); }

    // Passes on what may go now; false when the program's side is gone.
    bool pass(int programFd) {
        while (!held_.empty() && Clock::now() >= releaseAt_) {
            const std::size_t escape = held_.find('\x1b');
            const std::size_t count = escape == std::string::npos ? held_.size() : escape + 1;
            if (!writeAll(programFd, std::string_view(held_).substr(0, count))) return false;
            held_.erase(0, count);
            if (escape != std::string::npos) releaseAt_ = Clock::now() + gap_;
        }
        return true;
    }

    // How long until more may go, for poll: -1 when nothing is held.
    int pollTimeout() const {
        if (held_.empty()) return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(releaseAt_ - Clock::now());
        return static_cast<int>(std::max<long>(left.count(), 0));
    }

private:
    std::chrono::milliseconds gap_;
    std::string held_;
    Clock::time_point releaseAt_;
};

int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    std::chrono::milliseconds gap{200};
    if (first < argc && std::string_view(argv[first]).starts_with("--gap")) {
        const auto milliseconds = gapOf(argv[first]);
        if (!milliseconds) {
            std::fprintf(stderr, "glow_slow_link: --gap takes a whole number of milliseconds, 0 to 60000\n");
            return 2;
        }
        gap = std::chrono::milliseconds(*milliseconds);
        ++first;
    }
    if (first < argc && std::string_view(argv[first]) == "--") ++first;
    if (first >= argc) {
        std::fprintf(stderr, "usage: glow_slow_link [--gap=MS] PROGRAM [ARGUMENT...]\n");
        return 2;
    }

    const bool onTerminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (onTerminal) tcgetattr(STDIN_FILENO, &saved);
    winsize size = sizeOf(STDIN_FILENO);
    int programFd = -1;
    const pid_t child = forkpty(&programFd, nullptr, onTerminal ? &saved : nullptr, &size);
    if (child < 0) {
        std::fprintf(stderr, "glow_slow_link: cannot make a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "glow_slow_link: cannot run %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }
    if (onTerminal) {
        termios raw = saved;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    handle(SIGWINCH, noteResize);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        handle(signal, noteStop);

    Link link(gap);
    bool typing = true;
    for (;;) {
        if (g_stopSignal != 0) break;
        if (g_resized != 0) {
            g_resized = 0;
            size = sizeOf(STDIN_FILENO);
            ioctl(programFd, TIOCSWINSZ, &size);
        }
        pollfd ready[2] = {{programFd, POLLIN, 0}, {typing ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(ready, 2, link.pollTimeout()) < 0 && errno != EINTR) break;
        char bytes[4096];
        if ((ready[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t count = read(programFd, bytes, sizeof bytes);
            if (count == 0 || (count < 0 && errno != EINTR)) break;  // the program's side closed
            if (count > 0 &&
                !writeAll(STDOUT_FILENO, std::string_view(bytes, static_cast<std::size_t>(count))))
                break;
        }
        if ((ready[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
            if (count > 0) link.typed(std::string_view(bytes, static_cast<std::size_t>(count)));
            // The end of what is typed: the program runs on to its own end.
            if (count == 0 || (count < 0 && errno != EINTR)) typing = false;
        }
        if (!link.pass(programFd)) break;
    }

    if (onTerminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (g_stopSignal != 0) kill(child, g_stopSignal);
    close(programFd);
    int waitStatus = 0;
    while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    return statusOf(waitStatus);
}
