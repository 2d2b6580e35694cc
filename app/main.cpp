// The editor's entry point: runs on the first host of this build that can
// start (a window where there is a display, else the terminal) and exits
// with the run's status.

#include <exception>
#include <memory>
#include <string>

#include "app/run.h"
#include "platform/host.h"
#include "platform/hosts/posix/standard_streams.h"
#ifdef GLOW_WITH_WINDOW_HOST
#include "platform/hosts/window/window_host.h"
#endif
#ifdef GLOW_WITH_TERMINAL_HOST
#include "platform/hosts/terminal/terminal_host.h"
#endif

namespace {

using HostMaker = std::unique_ptr<glow::Host> (*)(std::string& whyNot);

// The hosts compiled in, in the order they are tried.
constexpr HostMaker kHosts[] = {
#ifdef GLOW_WITH_WINDOW_HOST
    [](std::string& whyNot) { return glow::makeWindowHost(whyNot); },
#endif
#ifdef GLOW_WITH_TERMINAL_HOST
    [](std::string& whyNot) { return glow::makeTerminalHost(whyNot); },
#endif
};

}  // namespace

int main() {
    try {
        glow::openMissingStandardStreams();
    } catch (const std::exception& error) {
        glow::reportError(error.what());
        return 1;
    }
    std::string whyNot;
    for (const HostMaker make : kHosts) {
        std::string reason;
        if (auto host = make(reason)) return glow::runProgram(*host);
        whyNot += (whyNot.empty() ? "" : ", and ") + reason;
    }
    glow::reportError(("cannot start: " + whyNot).c_str());
    return 1;
}
