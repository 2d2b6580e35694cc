/*
 * Turns a table of options into a getopt_long call, and the same table into the --help text.
 * walkArguments builds the C table, passes options and operands to the callbacks in the order they
 * came, and words each refusal itself. It stops at the first error, so callbacks may already have
 * changed the settings by then. getopt_long keeps its position in globals, so two walks must not
 * run at once.
 */
#include "app/command_syntax.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>

#include "platform/program_identity.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace command_syntax {
namespace {

// What getopt_long returns for --help, --version and the table's options:
// past every character, so that none is taken for a short option.
constexpr int kHelpValue = 256;
constexpr int kVersionValue = 257;
// The option at index i gets 258 + i, so new options need no constant of their own; walkArguments
// subtracts it again to find the index.
constexpr int kFirstOptionValue = 258;
// getopt_long's answer for an operand in the order it came ("-" ordering).
constexpr int kOperandValue = 1;
// Returned instead of '?' for a missing value because the short-option string has a ':' after its
// leading '-'.
constexpr int kMissingValue = ':';
constexpr int kRefused = '?';

const OptionLine kHelpLine{"help", "", "show this help and exit"};
const OptionLine kVersionLine{"version", "", "show the name and version and exit"};

std::string dashed(std::string_view name) { return "--" + std::string(name); }

// The table with --help and --version after it, as --help lists them.
std::vector<OptionLine> everyOption(std::span<const OptionLine> options) {
    std::vector<OptionLine> every(options.begin(), options.end());
    every.push_back(kHelpLine);
    every.push_back(kVersionLine);
    return every;
}

// Takes only values that walkArguments put in the table: any other would index outside `options`.
std::string_view nameOfValue(std::span<const OptionLine> options, int value) {
    if (value == kHelpValue) return kHelpLine.name;
    if (value == kVersionValue) return kVersionLine.name;
    return options[static_cast<std::size_t>(value - kFirstOptionValue)].name;
}

// Why getopt_long refused "--NAME[=VALUE]" that names no option: none
// begins so, or several do.
std::string unknownLongOption(std::span<const OptionLine> options, std::string_view argument) {
    // Drops a value typed with the name: "--wi=x" is compared as "--wi".
    const std::string_view typed = argument.substr(0, argument.find('='));
    std::string candidates;
    int count = 0;
    for (const OptionLine& option : everyOption(options)) {
        // The same beginning-of-name match that getopt_long makes. With --window and --words in
        // the table, "--w" fits both and is reported as ambiguous with both names.
        if (!dashed(option.name).starts_with(typed)) continue;
        candidates += (count++ == 0 ? "" : ", ") + dashed(option.name);
    }
    if (count > 1) return "ambiguous option " + quotedName(typed) + " (" + candidates + ")";
    return "unknown option " + quotedName(typed);
}

}  // namespace

Walk walkArguments(std::span<const OptionLine> options, const std::vector<std::string>& arguments,
                   const std::function<std::string(std::size_t option, std::string_view value)>& takeOption,
                   const std::function<std::string(std::string_view operand)>& takeOperand) {
    // getopt_long's table: the names as C strings, then its end.
    const std::vector<OptionLine> every = everyOption(options);
    std::vector<std::string> names;
    // longOptions points into these strings. Without the reserve, growth could move them and leave
    // the earlier pointers dangling.
    names.reserve(every.size());
    std::vector<option> longOptions;
    for (std::size_t i = 0; i < every.size(); ++i) {
        const int value = i < options.size()                ? kFirstOptionValue + static_cast<int>(i)
                          : every[i].name == kHelpLine.name ? kHelpValue
                                                            : kVersionValue;
        names.emplace_back(every[i].name);
        longOptions.push_back({names.back().c_str(),
                               every[i].valueName.empty() ? no_argument : required_argument, nullptr, value});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt_long takes writable words and a program name in front.
    std::vector<std::string> words = {"program"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into `words`, which must not change from here on. The extra place is for the
    // closing null pointer, which argc leaves out.
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    Walk walk;
    bool anotherTaken = false;  // an argument other than --help and --version
    // --help and --version stand alone: the first of them names the fault.
    const auto standsAlone = [](Standard standard) {
        return dashed(standard == Standard::help ? kHelpLine.name : kVersionLine.name) + " stands alone";
    };
    // Every argument passes through here, which keeps --help and --version alone in either order:
    // "--help FILE" fails at FILE, as walk.standard is already set, and "FILE --help" fails at
    // --help through anotherTaken. A second --help is refused too.
    const auto take = [&](Standard standard, const std::function<std::string()>& taking) {
        if (walk.standard != Standard::none) return standsAlone(walk.standard);
        if (standard != Standard::none) {
            walk.standard = standard;
            return anotherTaken ? standsAlone(standard) : std::string();
        }
        anotherTaken = true;
        return taking();
    };
    const auto none = [] { return std::string(); };
    optind = 0;  // glibc starts afresh: every call reads a new command line
    // Keeps getopt_long from printing its own messages; the caller gets the fault in walk.error.
    opterr = 0;
    for (;;) {
        // The '-' returns operands in place as value 1 instead of moving them to the end, and -h
        // is the one short option.
        const int got = getopt_long(argc, argv.data(), "-:h", longOptions.data(), nullptr);
        if (got == -1) break;
        if (got == kOperandValue) {
            const std::string_view operand = optarg;
            walk.error = take(Standard::none, [&] { return takeOperand(operand); });
        } else if (got == 'h' || got == kHelpValue) {
            walk.error = take(Standard::help, none);
        } else if (got == kVersionValue) {
            walk.error = take(Standard::version, none);
        } else if (got == kMissingValue) {
            // For a long option optopt holds its table value, from which the name is found even if
            // it was typed shortened.
            walk.error = dashed(nameOfValue(options, optopt)) + " needs a value";
        } else if (got == kRefused && optopt >= kHelpValue) {
            // A refusal with a table value in optopt means a known option was given an unwanted
            // value, as in "--words=yes".
            walk.error = dashed(nameOfValue(options, optopt)) + " takes no value";
        } else if (got == kRefused && optopt != 0) {
            // Here optopt is the unknown short option's character.
            walk.error = "unknown option " + quotedName(std::string("-") + static_cast<char>(optopt));
        } else if (got == kRefused) {
            // optopt is 0 for a long name that is unknown or ambiguous. optind has already moved
            // past that word, hence the 1 taken off.
            walk.error = unknownLongOption(options, words[static_cast<std::size_t>(optind - 1)]);
        } else {
            const auto index = static_cast<std::size_t>(got - kFirstOptionValue);
            const std::string_view value = optarg != nullptr ? optarg : "";
            walk.error = take(Standard::none, [&] {
                // getopt_long accepts "--NAME=" as having a value, so an empty one is refused
                // here.
                if (!options[index].valueName.empty() && value.empty())
                    return dashed(options[index].name) + " needs a value";
                return takeOption(index, value);
            });
        }
        if (!walk.error.empty()) return walk;
    }
    // What follows "--".
    for (int i = optind; i < argc && walk.error.empty(); ++i)
        walk.error = take(Standard::none, [&] { return takeOperand(words[static_cast<std::size_t>(i)]); });
    return walk;
}

std::string helpText(std::string_view command, std::string_view usage, std::string_view about,
                     std::span<const OptionLine> options, std::string_view operandName,
                     std::string_view operandHelp, std::string_view notes) {
    struct Entry {
        std::string left;
        std::string_view help;
    };
    // The help views stay good after the loop's temporary table is gone, since they refer to the
    // characters behind the table, not to the table itself.
    std::vector<Entry> entries;
    if (!operandHelp.empty()) entries.push_back({std::string(operandName), operandHelp});
    for (const OptionLine& option : everyOption(options)) {
        entries.push_back(
            {dashed(option.name) + (option.valueName.empty() ? "" : " ") + std::string(option.valueName),
             option.help});
    }
    std::size_t column = 0;
    for (const Entry& entry : entries)
        column = std::max(column, entry.left.size());
    // Two spaces part the widest left side from the help words. With --terminal as the widest, 10
    // characters, column is 12 and continued lines are indented by 14, the 2 in front included.
    column += 2;

    std::string text =
        "usage: " + std::string(command) + " " + std::string(usage) + "\n" + std::string(about) + "\n";
    const std::string indent(2 + column, ' ');
    for (const Entry& entry : entries) {
        text += "  " + entry.left + std::string(column - entry.left.size(), ' ');
        for (const char character : entry.help)
            text += character == '\n' ? "\n" + indent : std::string(1, character);
        text += "\n";
    }
    if (!notes.empty()) text += "\n" + std::string(notes);
    return text;
}

int printAnswer(const std::string& text, bool wrongCommandLine) {
    std::fputs(text.c_str(), wrongCommandLine ? stderr : stdout);
    return wrongCommandLine ? kUsageErrorStatus : 0;
}

}  // namespace command_syntax

std::string versionLine(std::string_view command) {
    return std::string(command) + " " + std::string(identity::kVersion);
}

}  // namespace glow
