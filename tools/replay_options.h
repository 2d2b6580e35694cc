#pragma once

// The replay tool's command line:
//   glowmarquint-replay [--open FILE] [--gif OUT.gif [--speed N] [--keep-idle]] SCRIPT

#include <optional>
#include <string>
#include <vector>

#include "app/command_syntax.h"

namespace glow {

struct ReplayOptions {
    std::string script;
    std::optional<std::string> openFile;
    std::optional<std::string> gifFile;
    std::optional<double> gifSpeed;  // given: times as fast as the run
    bool gifKeepsIdle = false;
};

const CommandSyntax<ReplayOptions>& replaySyntax();

ParsedCommand<ReplayOptions> parseReplayOptions(const std::vector<std::string>& arguments);

}  // namespace glow
