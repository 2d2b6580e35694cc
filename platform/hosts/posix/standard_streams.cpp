#include "platform/hosts/posix/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace glow {

void openMissingStandardStreams() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // Without O_CLOEXEC: a child the program starts inherits it as its own.
        const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) throw std::system_error(errno, std::generic_category(), "cannot open /dev/null");
        // The lowest free number, which is this one while the lower ones are open.
        if (opened != descriptor) {
            const int moved = dup2(opened, descriptor);
            const int error = errno;
            close(opened);
            if (moved < 0) throw std::system_error(error, std::generic_category(), "cannot open /dev/null");
        }
    }
}

}  // namespace glow
