// The entry point of the browser page: runs the program once on the web
// host; the page then shows how the run ended.

#include "app/run.h"
#include "platform/hosts/web/web_host.h"

int main() {
    auto host = glow::makeWebHost();
    const int exitStatus = glow::runProgram(*host);
    glow::showRunEnded(exitStatus);
    return exitStatus;
}
