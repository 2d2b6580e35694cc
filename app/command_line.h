#pragma once

// The editor's command line: glowmarquint [--window | --terminal] [--words] [FILE].

#include <optional>
#include <string>
#include <vector>

namespace glow {

enum class HostChoice { byEnvironment, window, terminal };

struct CommandLine {
    enum class Action { run, help, version, misuse };
    Action action = Action::run;
    HostChoice host = HostChoice::byEnvironment;
    std::optional<std::string> file;
    bool boardInWords = false;  // --words
    std::string misuse;         // what was wrong, for Action::misuse
};

// The arguments after the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The usage line, and the whole help text for --help.
std::string usageLine();
std::string helpText();

}  // namespace glow
