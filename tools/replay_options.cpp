/*
 * Describes the replay command as a table of options and handlers, which the shared parser applies
 * to a ReplayOptions. Each handler stores its value and returns an error message, or an empty
 * string when the value is accepted. Rules that join several options are left to finish(), since
 * one handler sees only its own value.
 */
#include "tools/replay_options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/program_identity.h"

namespace glow {
namespace {

// An optional field tells "not given" from "given as empty", so even an empty first value makes a
// second one an error.
std::string takeOnce(std::optional<std::string>& field, std::string_view option, std::string_view value) {
    if (field) return std::string(option) + " given twice";
    field = std::string(value);
    return "";
}

std::string takeSpeed(ReplayOptions& options, std::string_view text) {
    double speed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), speed);
    // The end check refuses trailing text: "2x" parses as 2 but stops before the x. NaN needs
    // isfinite, because both range comparisons are false for it.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(speed) || speed < 0.01 ||
        speed > 1000)
        return "--speed takes a number from 0.01 to 1000";
    options.gifSpeed = speed;
    return "";
}

const Option<ReplayOptions> kOptions[] = {
    {"open", "FILE",
     "type the board of FILE (a saved picture or ANSI art) in\n"
     "after the script's first key, as the editor opens a file",
     [](ReplayOptions& options, std::string_view file) {
         return takeOnce(options.openFile, "--open", file);
     }},
    {"gif", "OUT.gif",
     "write the run as an animated GIF, each change a frame, up\n"
     "to the farewell screen; of a pause in the keys longer\n"
     "than 3 seconds only its first 3 seconds",
     [](ReplayOptions& options, std::string_view file) { return takeOnce(options.gifFile, "--gif", file); }},
    {"speed", "N", "play the GIF N times as fast (0.01 to 1000; default 1)", takeSpeed},
    {"keep-idle", "", "keep the pauses in the GIF whole",
     [](ReplayOptions& options, std::string_view) {
         options.gifKeepsIdle = true;
         return std::string();
     }},
};

std::string takeScript(ReplayOptions& options, std::string_view script) {
    // Emptiness stands for "not given yet" here, so an empty script operand is stored without
    // complaint and then refused by finish() as missing.
    if (!options.script.empty()) return "one script at a time";
    options.script = std::string(script);
    return "";
}

std::string finish(const ReplayOptions& options) {
    // Checked here rather than in takeSpeed, as --speed may stand before --gif on the command
    // line.
    if (options.gifSpeed && !options.gifFile) return "--speed is for --gif";
    if (options.gifKeepsIdle && !options.gifFile) return "--keep-idle is for --gif";
    if (options.script.empty()) return "no script given";
    return "";
}

const CommandSyntax<ReplayOptions> kSyntax{
    .command = identity::kReplayCommand,
    .usage = "[--open FILE] [--gif OUT.gif [--speed N] [--keep-idle]] SCRIPT",
    .about =
        "Runs the editor on the keys of SCRIPT and writes the snapshots it asks for:\n"
        "PNG pictures that open again, ANSI art for names ending in .ans, terminal\n"
        "text for names ending in .txt.\n",
    .options = kOptions,
    .takeOperand = takeScript,
    .finish = finish,
    .notes = "See glowmarquint-replay(1) for the script's commands.\n",
};

}  // namespace

const CommandSyntax<ReplayOptions>& replaySyntax() { return kSyntax; }

ParsedCommand<ReplayOptions> parseReplayOptions(const std::vector<std::string>& arguments) {
    return parseCommand(kSyntax, arguments);
}

}  // namespace glow
