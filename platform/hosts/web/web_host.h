#pragma once

#include <memory>

#include "platform/host.h"

namespace glow {

// The host of the page that runs the editor in a web browser
// (WebAssembly): see web_host.cpp.
std::unique_ptr<Host> makeWebHost();

// Tells the page that the run ended with this exit status; it then says so
// and offers to start again.
void showRunEnded(int exitStatus);

}  // namespace glow
