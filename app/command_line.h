#pragma once

// The editor's command line: glowmarquint [--window | --terminal] [--words] [FILE].

#include <optional>
#include <string>
#include <vector>

#include "app/command_syntax.h"

namespace glow {

enum class HostChoice { byEnvironment, window, terminal };

struct CommandLine {
    HostChoice host = HostChoice::byEnvironment;
    std::optional<std::string> file;
    bool boardInWords = false;  // --words
};

const CommandSyntax<CommandLine>& editorSyntax();

// --window or --terminal into `chosen`; what is wrong with both, or "".
std::string chooseHost(HostChoice& chosen, HostChoice host);

// The arguments after the program's name.
ParsedCommand<CommandLine> parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace glow
