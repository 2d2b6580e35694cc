#include "app/run.h"

#include <cstdio>
#include <exception>

#include "editor/program.h"
#include "platform/platform.h"

namespace glow {

void reportError(const char* what) { std::fprintf(stderr, "glowmarquint: error: %s\n", what); }

int runProgram(Host& host) {
    try {
        Platform platform(host);
        Program program(platform);
        program.run();
        host.restoreTextMode();
        return 0;
    } catch (const RunStopped& stopped) {
        host.restoreTextMode();
        return stopped.exitStatus();
    } catch (const std::exception& error) {
        host.restoreTextMode();
        reportError(error.what());
        return 1;
    }
}

}  // namespace glow
