#pragma once

// The command-line convention of every program here, read with getopt_long:
//   - long options, "--open FILE" or "--open=FILE", also shortened while the
//     beginning names one ("--term"); options and operands in any order, and
//     "--" before operands that start with '-';
//   - "--help" (or "-h") and "--version" on every program, each alone, on
//     standard output with exit status 0;
//   - a wrong command line gives one line on standard error,
//     "PROGRAM: WHAT; usage: PROGRAM ...", and exit status 2.
//
// A program lists its options in a table of Option lines; adding an option
// is adding its line there (and, where it keeps something, a field for it).

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/shown_text.h"

namespace glow {

inline constexpr int kUsageErrorStatus = 2;

// One option in a program's table.
template <class Settings>
struct Option {
    std::string_view name;       // without the dashes: "open"
    std::string_view valueName;  // what its value is, "FILE"; empty: it takes none
    std::string_view help;       // its words in --help; '\n' goes on to an indented line
    // Takes the option into the settings; returns what is wrong, or "".
    std::string (*take)(Settings& settings, std::string_view value);
};

// A program's whole command line and its --help.
template <class Settings>
struct CommandSyntax {
    std::string_view command;  // "glowmarquint-replay"
    std::string_view usage;    // what follows the command: "[--open FILE] SCRIPT"
    std::string_view about;    // the help's first paragraph, ending in a line end
    std::span<const Option<Settings>> options;
    std::string_view operandName = {};  // "FILE", for its line in --help
    std::string_view operandHelp = {};  // that line's words; empty: no line
    // Takes an operand; returns what is wrong, or "". Null: no operands.
    std::string (*takeOperand)(Settings& settings, std::string_view operand) = nullptr;
    // Once every argument is taken: what is still wrong, or "".
    std::string (*finish)(const Settings& settings) = nullptr;
    std::string_view notes = {};  // the help's last paragraph, ending in a line end
};

template <class Settings>
struct ParsedCommand {
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    Settings settings{};
    std::string error;  // for usageError: what is wrong, in a few words
};

// The parts that need no Settings type: the getopt_long loop and the texts.
namespace command_syntax {

struct OptionLine {
    std::string_view name;
    std::string_view valueName;
    std::string_view help;
};

enum class Standard { none, help, version };

// Walks the arguments (those after the program's name) in order, handing each
// option by its index in `options` and each operand to the callbacks; stops
// at the first thing wrong and puts it in `error`.
struct Walk {
    Standard standard = Standard::none;
    std::string error;
};
Walk walkArguments(std::span<const OptionLine> options, const std::vector<std::string>& arguments,
                   const std::function<std::string(std::size_t option, std::string_view value)>& takeOption,
                   const std::function<std::string(std::string_view operand)>& takeOperand);

std::string helpText(std::string_view command, std::string_view usage, std::string_view about,
                     std::span<const OptionLine> options, std::string_view operandName,
                     std::string_view operandHelp, std::string_view notes);

// Writes `text` to standard output, or to standard error for a wrong
// command line, and returns the exit status that goes with it.
int printAnswer(const std::string& text, bool wrongCommandLine);

}  // namespace command_syntax

// "usage: COMMAND USAGE", no line end.
template <class Settings>
std::string usageLine(const CommandSyntax<Settings>& syntax) {
    return "usage: " + std::string(syntax.command) + " " + std::string(syntax.usage);
}

// "COMMAND VERSION", no line end.
std::string versionLine(std::string_view command);

template <class Settings>
std::vector<command_syntax::OptionLine> optionLines(const CommandSyntax<Settings>& syntax) {
    std::vector<command_syntax::OptionLine> lines;
    lines.reserve(syntax.options.size());
    for (const Option<Settings>& option : syntax.options)
        lines.push_back({option.name, option.valueName, option.help});
    return lines;
}

template <class Settings>
std::string helpText(const CommandSyntax<Settings>& syntax) {
    return command_syntax::helpText(syntax.command, syntax.usage, syntax.about, optionLines(syntax),
                                    syntax.operandName, syntax.operandHelp, syntax.notes);
}

template <class Settings>
ParsedCommand<Settings> parseCommand(const CommandSyntax<Settings>& syntax,
                                     const std::vector<std::string>& arguments) {
    ParsedCommand<Settings> parsed;
    const command_syntax::Walk walk = command_syntax::walkArguments(
        optionLines(syntax), arguments,
        [&](std::size_t option, std::string_view value) {
            return syntax.options[option].take(parsed.settings, value);
        },
        [&](std::string_view operand) -> std::string {
            if (syntax.takeOperand == nullptr) return "unexpected argument " + quotedName(operand);
            return syntax.takeOperand(parsed.settings, operand);
        });
    parsed.error = walk.error;
    if (parsed.error.empty() && walk.standard == command_syntax::Standard::none && syntax.finish != nullptr)
        parsed.error = syntax.finish(parsed.settings);
    using Action = typename ParsedCommand<Settings>::Action;
    parsed.action = !parsed.error.empty()                                ? Action::usageError
                    : walk.standard == command_syntax::Standard::help    ? Action::help
                    : walk.standard == command_syntax::Standard::version ? Action::version
                                                                         : Action::run;
    return parsed;
}

// Answers --help, --version and a wrong command line as the convention says
// and returns the exit status; nothing for a command line that runs.
template <class Settings>
std::optional<int> answerCommand(const CommandSyntax<Settings>& syntax,
                                 const ParsedCommand<Settings>& parsed) {
    using Action = typename ParsedCommand<Settings>::Action;
    switch (parsed.action) {
        case Action::help: return command_syntax::printAnswer(helpText(syntax), false);
        case Action::version: return command_syntax::printAnswer(versionLine(syntax.command) + "\n", false);
        case Action::usageError:
            return command_syntax::printAnswer(
                std::string(syntax.command) + ": " + parsed.error + "; " + usageLine(syntax) + "\n", true);
        case Action::run: break;
    }
    return std::nullopt;
}

}  // namespace glow
