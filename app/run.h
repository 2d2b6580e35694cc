#pragma once

#include "platform/host.h"

namespace glow {

// Runs the whole program on `host` and turns the end of the run into the
// process's exit status: 0 at the normal end, the host's status when the run
// was stopped from outside, 1 after a rejected screen call or a host failure
// (with one line on standard error). The host is restored in every case.
int runProgram(Host& host);

// Prints "glowmarquint: error: WHAT" on standard error.
void reportError(const char* what);

}  // namespace glow
