#include "tools/replay_options.h"

#include <charconv>
#include <cmath>

#include "platform/program_identity.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

ReplayOptions only(ReplayOptions::Action action) {
    ReplayOptions options;
    options.action = action;
    return options;
}

ReplayOptions usageError(std::string what) {
    ReplayOptions options = only(ReplayOptions::Action::usageError);
    options.error = std::move(what);
    return options;
}

std::optional<double> speedOf(std::string_view text) {
    double speed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), speed);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(speed))
        return std::nullopt;
    if (speed < 0.01 || speed > 1000) return std::nullopt;
    return speed;
}

}  // namespace

ReplayOptions parseReplayOptions(const std::vector<std::string_view>& arguments) {
    ReplayOptions options;
    bool speedGiven = false;
    bool optionsEnded = false;
    std::vector<std::string_view> scripts;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            scripts.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") return only(ReplayOptions::Action::help);
        if (argument == "--version") return only(ReplayOptions::Action::version);
        if (argument == "--keep-idle") {
            options.gifKeepsIdle = true;
            continue;
        }

        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        if (name != "--open" && name != "--gif" && name != "--speed") {
            return usageError("unknown option " + shownName(name));
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return usageError(std::string(name) + " needs a value");
        }
        if (value.empty()) return usageError(std::string(name) + " needs a value");
        if (name == "--open") {
            if (options.openFile) return usageError("--open given twice");
            options.openFile = std::string(value);
        } else if (name == "--gif") {
            if (options.gifFile) return usageError("--gif given twice");
            options.gifFile = std::string(value);
        } else {
            const auto speed = speedOf(value);
            if (!speed) return usageError("--speed takes a number from 0.01 to 1000");
            options.gifSpeed = *speed;
            speedGiven = true;
        }
    }
    if (speedGiven && !options.gifFile) return usageError("--speed is for --gif");
    if (options.gifKeepsIdle && !options.gifFile) return usageError("--keep-idle is for --gif");
    if (scripts.empty()) return usageError("no script given");
    if (scripts.size() > 1) return usageError("one script at a time");
    options.script = std::string(scripts.front());
    return options;
}

std::string replayUsageLine() {
    return "usage: glowmarquint-replay [--open FILE] [--gif OUT.gif [--speed N] [--keep-idle]] SCRIPT";
}

std::string replayHelpText() {
    return replayUsageLine() +
           "\n"
           "Runs the editor on the keys of SCRIPT and writes the snapshots it asks for:\n"
           "PNG pictures that open again, ANSI art for names ending in .ans, terminal\n"
           "text for names ending in .txt.\n"
           "\n"
           "  --open FILE     type the board of FILE (a saved picture or ANSI art) in\n"
           "                  after the script's first key, as the editor opens a file\n"
           "  --gif OUT.gif   write the run as an animated GIF, each change a frame, up\n"
           "                  to the farewell screen; of a pause in the keys longer\n"
           "                  than 3 seconds only its first 3 seconds\n"
           "  --speed N       play the GIF N times as fast (0.01 to 1000; default 1)\n"
           "  --keep-idle     keep the pauses in the GIF whole\n"
           "  --help          show this help and end\n"
           "  --version       show the version and end\n"
           "\n"
           "See glowmarquint-replay(1) for the script's commands.\n";
}

std::string replayVersionText() {
    return std::string(identity::kCommand) + "-replay " + std::string(identity::kVersion);
}

}  // namespace glow
