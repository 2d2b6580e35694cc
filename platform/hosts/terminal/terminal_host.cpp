#include "platform/hosts/terminal/terminal_host.h"

namespace glow {

std::unique_ptr<Host> makeTerminalHost(std::string& whyNot) {
    whyNot = "no terminal host in this build";
    return nullptr;
}

}  // namespace glow
