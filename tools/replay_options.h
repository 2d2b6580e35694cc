#pragma once

// The replay tool's command line:
//   glowmarquint-replay [--open FILE] [--gif OUT.gif [--speed N] [--keep-idle]] SCRIPT
//   glowmarquint-replay --help | --version
// Options take their value as the next word or after '=' (--open=FILE); "--"
// ends the options, so that a script named "-x" can be given.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glow {

struct ReplayOptions {
    enum class Action { replay, help, version, usageError };
    Action action = Action::replay;
    std::string script;
    std::optional<std::string> openFile;
    std::optional<std::string> gifFile;
    double gifSpeed = 1;
    bool gifKeepsIdle = false;
    std::string error;  // usageError: what is wrong, in a few words
};

ReplayOptions parseReplayOptions(const std::vector<std::string_view>& arguments);

// One line, no line end.
std::string replayUsageLine();
// What --help prints, ending in a line end.
std::string replayHelpText();
// "glowmarquint-replay VERSION".
std::string replayVersionText();

}  // namespace glow
