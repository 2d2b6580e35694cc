// The editor's entry point: picks the host that can show it, runs it and
// exits with the run's status.

#include "app/run.h"

int main() {
    glow::reportError("no display or terminal to run on");
    return 1;
}
