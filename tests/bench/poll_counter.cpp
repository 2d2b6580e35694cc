// libglow-bench-poll-counter.so: preloaded into a program under measurement
// (LD_PRELOAD), it counts the program's calls of poll and ppoll, every
// thread's, in the 8 bytes of the file GLOW_POLL_COUNT_FILE names, so that
// the benchmark reads the count at any moment. Unlike strace or perf trace,
// it leaves the program's timing as it is: a busy wait that needs the
// program to be fast shows under it.

// The fortified headers define poll and ppoll inline, in front of the
// definitions here.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

std::uint64_t* counter = nullptr;

__attribute__((constructor)) void openCounter() {
    const char* path = std::getenv("GLOW_POLL_COUNT_FILE");
    if (path == nullptr) return;
    const int file = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) return;
    if (ftruncate(file, sizeof(std::uint64_t)) == 0) {
        void* mapped = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        if (mapped != MAP_FAILED) counter = static_cast<std::uint64_t*>(mapped);
    }
    close(file);
}

void count() {
    if (counter != nullptr) std::atomic_ref<std::uint64_t>(*counter).fetch_add(1, std::memory_order_relaxed);
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int poll(pollfd* descriptors, nfds_t descriptorCount, int timeout) {
    using Poll = int (*)(pollfd*, nfds_t, int);
    static const auto real = next<Poll>("poll");
    count();
    return real(descriptors, descriptorCount, timeout);
}

int ppoll(pollfd* descriptors, nfds_t descriptorCount, const timespec* timeout, const sigset_t* mask) {
    using Ppoll = int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*);
    static const auto real = next<Ppoll>("ppoll");
    count();
    return real(descriptors, descriptorCount, timeout, mask);
}
}
