#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

namespace glow {

// A host that shows the screen in a desktop window. Returns nullptr, with the
// reason in `whyNot`, when no display is available or no window can open.
std::unique_ptr<Host> makeWindowHost(std::string& whyNot);

}  // namespace glow
