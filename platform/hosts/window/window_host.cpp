#include "platform/hosts/window/window_host.h"

namespace glow {

std::unique_ptr<Host> makeWindowHost(std::string& whyNot) {
    whyNot = "no window host in this build";
    return nullptr;
}

}  // namespace glow
