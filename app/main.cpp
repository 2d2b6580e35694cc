// The editor's entry point: runs in a window when a display is there, else
// in the terminal, and exits with the run's status.

#include <string>

#include "app/run.h"
#include "platform/hosts/terminal/terminal_host.h"
#include "platform/hosts/window/window_host.h"

int main() {
    std::string noWindow;
    if (auto host = glow::makeWindowHost(noWindow)) return glow::runProgram(*host);
    std::string noTerminal;
    if (auto host = glow::makeTerminalHost(noTerminal)) return glow::runProgram(*host);
    glow::reportError(("cannot start: " + noWindow + ", and " + noTerminal).c_str());
    return 1;
}
