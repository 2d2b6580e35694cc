#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

namespace glow {

// A host that shows the screen in the terminal on standard input and output.
// Returns nullptr, with the reason in `whyNot`, when they are no terminal.
std::unique_ptr<Host> makeTerminalHost(std::string& whyNot);

}  // namespace glow
