/*
 * Checks a table-driven command parser twice: on a made-up command with every kind of option, and
 * on the editor's own command line. A syntax table holds the options and callbacks; the callbacks
 * write into a settings struct, and parsing returns an action, those settings and an error text.
 * The sample's callbacks record what they receive in one list, so the tests can check order as
 * well as content. Error texts are compared in full, so rewording a message means changing the
 * tables here.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_syntax.h"

namespace glow {
namespace {

// A program of every kind of option, for the convention itself.
struct Sample {
    bool flag = false;
    std::vector<std::string> taken;  // "NAME=VALUE" and operands, in order
};

// Shared by both options that take a value: an empty return means accepted, and other text is the
// error that parsing reports. The refusal comes before the push, so a refused value is not
// recorded.
std::string takeValue(Sample& sample, std::string_view name, std::string_view value) {
    if (value == "bad") return "--" + std::string(name) + " refuses 'bad'";
    sample.taken.push_back(std::string(name) + "=" + std::string(value));
    return "";
}

// "open" and "output" part at their second letter, so --op is enough for one while --o is
// ambiguous. The line break in the help of "open" tests how a continued line is indented.
const Option<Sample> kSampleOptions[] = {
    {"flag", "", "a flag",
     [](Sample& sample, std::string_view) {
         sample.flag = true;
         return std::string();
     }},
    {"open", "FILE", "a value\nover two lines",
     [](Sample& sample, std::string_view value) { return takeValue(sample, "open", value); }},
    {"output", "FILE", "another",
     [](Sample& sample, std::string_view value) { return takeValue(sample, "output", value); }},
};

// finish judges the settings as a whole once the arguments are taken: here --flag alone is turned
// down, though --flag itself is valid, because taken is still empty.
const CommandSyntax<Sample> kSample{
    .command = "sample",
    .usage = "[--flag] [--open FILE] THING...",
    .about = "About it.\n",
    .options = kSampleOptions,
    .operandName = "THING",
    .operandHelp = "a thing",
    .takeOperand =
        [](Sample& sample, std::string_view operand) {
            sample.taken.emplace_back(operand);
            return std::string();
        },
    .finish = [](const Sample& sample) { return sample.taken.empty() ? std::string("nothing given") : ""; },
    .notes = "Notes.\n",
};

using SampleAction = ParsedCommand<Sample>::Action;

TEST(CommandSyntax, TakesOptionsAndOperandsInTheirOrder) {
    // The word after --open is its value whatever it begins with, a lone - is an operand, and a
    // bare -- makes everything after it an operand, -h included.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> taken;
        bool flag;
    } cases[] = {
        {{"a", "--open", "x.png", "b"}, {"a", "open=x.png", "b"}, false},
        {{"--open=x.png", "--flag", "a"}, {"open=x.png", "a"}, true},
        {{"--op", "x", "--fl", "a"}, {"open=x", "a"}, true},  // an unambiguous beginning
        {{"--open", "-x", "-"}, {"open=-x", "-"}, false},     // a value may start with '-'
        {{"a", "--", "--flag", "-h"}, {"a", "--flag", "-h"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto parsed = parseCommand(kSample, c.arguments);
        EXPECT_EQ(parsed.action, SampleAction::run) << parsed.error;
        EXPECT_EQ(parsed.settings.taken, c.taken);
        EXPECT_EQ(parsed.settings.flag, c.flag);
    }
    // The built-in options need no entry in kSampleOptions, and can be shortened like the listed
    // ones.
    EXPECT_EQ(parseCommand(kSample, {"-h"}).action, SampleAction::help);
    EXPECT_EQ(parseCommand(kSample, {"--help"}).action, SampleAction::help);
    EXPECT_EQ(parseCommand(kSample, {"--vers"}).action, SampleAction::version);
}

TEST(CommandSyntax, SaysWhatIsWrongFirst) {
    // Only the first mistake is reported: "--open bad --bogus" stops at the refused value and does
    // not mention --bogus. Messages leave out a value joined with =, and -h is named by its long
    // form, --help.
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"--bogus", "a"}, "unknown option '--bogus'"},
        {{"--bogus=1", "a"}, "unknown option '--bogus'"},
        {{"-w", "a"}, "unknown option '-w'"},
        {{"--o", "x", "a"}, "ambiguous option '--o' (--open, --output)"},
        {{"a", "--open"}, "--open needs a value"},
        {{"--open=", "a"}, "--open needs a value"},
        {{"--flag=yes", "a"}, "--flag takes no value"},
        {{"--help=x"}, "--help takes no value"},
        {{"--open", "bad", "--bogus"}, "--open refuses 'bad'"},
        {{"--flag"}, "nothing given"},
        {{"--version", "x"}, "--version stands alone"},
        {{"--help", "--version"}, "--help stands alone"},
        {{"-h", "--flag"}, "--help stands alone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto parsed = parseCommand(kSample, c.arguments);
        EXPECT_EQ(parsed.action, SampleAction::usageError);
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(CommandSyntax, HelpListsEveryOptionInOneColumn) {
    // The widest left entry sets the help column: two spaces, the 13 characters of "--output FILE"
    // and two more spaces put it at offset 17, where the second line of a help text starts too.
    EXPECT_EQ(helpText(kSample),
              "usage: sample [--flag] [--open FILE] THING...\n"
              "About it.\n"
              "\n"
              "  THING          a thing\n"
              "  --flag         a flag\n"
              "  --open FILE    a value\n"
              "                 over two lines\n"
              "  --output FILE  another\n"
              "  --help         show this help and exit\n"
              "  --version      show the name and version and exit\n"
              "\n"
              "Notes.\n");
    EXPECT_EQ(usageLine(kSample), "usage: sample [--flag] [--open FILE] THING...");
}

using EditorAction = ParsedCommand<CommandLine>::Action;

TEST(CommandLine, TakesAHostChoiceAndOneFile) {
    // Without a host option the choice stays byEnvironment. The same host given twice is accepted,
    // unlike the two different ones together, and a file named --window needs -- before it.
    const struct {
        std::vector<std::string> arguments;
        EditorAction action;
        HostChoice host;
        std::optional<std::string> file;
    } cases[] = {
        {{}, EditorAction::run, HostChoice::byEnvironment, std::nullopt},
        {{"art.png"}, EditorAction::run, HostChoice::byEnvironment, "art.png"},
        {{"--window", "art.ans"}, EditorAction::run, HostChoice::window, "art.ans"},
        {{"art.ans", "--terminal"}, EditorAction::run, HostChoice::terminal, "art.ans"},
        {{"--terminal", "--terminal"}, EditorAction::run, HostChoice::terminal, std::nullopt},
        {{"--", "--window"}, EditorAction::run, HostChoice::byEnvironment, "--window"},
        {{"-"}, EditorAction::run, HostChoice::byEnvironment, "-"},
        {{"--version"}, EditorAction::version, HostChoice::byEnvironment, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parseCommandLine(c.arguments);
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(parsed.action, c.action) << parsed.error;
        EXPECT_EQ(parsed.settings.host, c.host);
        EXPECT_EQ(parsed.settings.file, c.file);
    }
}

TEST(CommandLine, WordsAskForTheBoardInWords) {
    EXPECT_FALSE(parseCommandLine({"art.png"}).settings.boardInWords);
    const auto parsed = parseCommandLine({"--words", "art.png"});
    EXPECT_EQ(parsed.action, EditorAction::run);
    EXPECT_TRUE(parsed.settings.boardInWords);
    EXPECT_EQ(parsed.settings.file, "art.png");
}

TEST(CommandLine, SaysWhatIsWrong) {
    // The doubled backslash makes the expected text hold the four visible characters \x1b where
    // the argument holds a single escape byte.
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-w"}, "unknown option '-w'"},
        {{"a.png", "b.png"}, "more than one file ('a.png', 'b.png')"},
        // Words that could act on a terminal are shown escaped.
        {{"--\x1b[2J"}, "unknown option '--\\x1b[2J'"},
        {{"a.png", "x\x1b]2;y\x07"}, "more than one file ('a.png', 'x\\x1b]2;y\\x07')"},
        {{"--window", "--terminal"}, "--window and --terminal together"},
        {{"--version", "a.png"}, "--version stands alone"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseCommandLine(c.arguments);
        EXPECT_EQ(parsed.action, EditorAction::usageError);
        EXPECT_EQ(parsed.error, c.error);
    }
    EXPECT_EQ(usageLine(editorSyntax()), "usage: glowmarquint [--window | --terminal] [--words] [FILE]");
}

}  // namespace
}  // namespace glow
