#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glow {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, TakesAHostChoiceAndOneFile) {
    const struct {
        std::vector<std::string> arguments;
        Action action;
        HostChoice host;
        std::optional<std::string> file;
    } cases[] = {
        {{}, Action::run, HostChoice::byEnvironment, std::nullopt},
        {{"art.png"}, Action::run, HostChoice::byEnvironment, "art.png"},
        {{"--window", "art.ans"}, Action::run, HostChoice::window, "art.ans"},
        {{"art.ans", "--terminal"}, Action::run, HostChoice::terminal, "art.ans"},
        {{"--terminal", "--terminal"}, Action::run, HostChoice::terminal, std::nullopt},
        {{"--", "--window"}, Action::run, HostChoice::byEnvironment, "--window"},
        {{"-"}, Action::run, HostChoice::byEnvironment, "-"},
        {{"--version", "--help"}, Action::help, HostChoice::byEnvironment, std::nullopt},
        {{"--version", "a.png"}, Action::version, HostChoice::byEnvironment, "a.png"},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(line.action, c.action) << line.misuse;
        EXPECT_EQ(line.host, c.host);
        EXPECT_EQ(line.file, c.file);
    }
}

TEST(CommandLine, WordsAskForTheBoardInWords) {
    EXPECT_FALSE(parseCommandLine({"art.png"}).boardInWords);
    const CommandLine line = parseCommandLine({"--words", "art.png"});
    EXPECT_EQ(line.action, Action::run);
    EXPECT_TRUE(line.boardInWords);
    EXPECT_EQ(line.file, "art.png");
}

TEST(CommandLine, SaysWhatIsWrong) {
    const struct {
        std::vector<std::string> arguments;
        std::string misuse;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-w"}, "unknown option '-w'"},
        {{"a.png", "b.png"}, "more than one file ('a.png', 'b.png')"},
        // Words that could act on a terminal are shown escaped.
        {{"--\x1b[2J"}, "unknown option '--\\x1b[2J'"},
        {{"a.png", "x\x1b]2;y\x07"}, "more than one file ('a.png', 'x\\x1b]2;y\\x07')"},
        {{"--window", "--terminal"}, "--window and --terminal together"},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, Action::misuse);
        EXPECT_EQ(line.misuse, c.misuse);
    }
    EXPECT_EQ(usageLine().find('\n'), std::string::npos);
}

}  // namespace
}  // namespace glow
