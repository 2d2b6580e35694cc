// What the terminal host decides from the environment, terminfo and the
// terminal's answers.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/hosts/terminal/terminal_traits.h"

namespace glow {
namespace {

TEST(TerminalTraits, ColourDepthFromWhatTheTerminalSaysOfItself) {
    struct Case {
        const char* what;
        TerminalEnvironment environment;
        TerminfoTraits terminfo;
        TerminalAnswers answers;
        ColourDepth expected;
    };
    const TerminfoTraits plain{true, true, false};
    const TerminfoTraits direct{true, true, true};
    const TerminalAnswers none;
    TerminalAnswers kept;
    kept.keepsDirectColour = true;
    TerminalAnswers dropped;
    dropped.keepsDirectColour = false;
    const Case cases[] = {
        {"nothing known", {"xterm-256color", "", false, false, ""}, plain, none, ColourDepth::xterm256},
        {"COLORTERM=truecolor",
         {"xterm-256color", "truecolor", false, false, ""},
         plain,
         none,
         ColourDepth::trueColour},
        {"COLORTERM=24bit",
         {"xterm-256color", "24bit", false, false, ""},
         plain,
         none,
         ColourDepth::trueColour},
        {"COLORTERM=yes", {"xterm-256color", "yes", false, false, ""}, plain, none, ColourDepth::xterm256},
        {"over SSH, the terminal kept the colour",
         {"xterm-256color", "", false, false, ""},
         plain,
         kept,
         ColourDepth::trueColour},
        {"the terminal dropped it, whatever COLORTERM says",
         {"xterm-256color", "truecolor", false, false, ""},
         plain,
         dropped,
         ColourDepth::xterm256},
        {"terminfo RGB or Tc", {"xterm-direct", "", false, false, ""}, direct, none, ColourDepth::trueColour},
        {"tmux", {"screen", "", false, true, ""}, plain, none, ColourDepth::trueColour},
        {"GNU screen with COLORTERM inherited",
         {"screen", "truecolor", true, false, ""},
         plain,
         none,
         ColourDepth::xterm256},
        {"GNU screen, whatever answers pass through it",
         {"screen", "truecolor", true, false, ""},
         plain,
         kept,
         ColourDepth::xterm256},
        {"screen started inside tmux",
         {"screen", "truecolor", true, true, ""},
         plain,
         none,
         ColourDepth::xterm256},
        {"tmux started inside GNU screen",
         {"tmux-256color", "", true, true, ""},
         plain,
         none,
         ColourDepth::trueColour},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseColourDepth(c.environment, c.terminfo, c.answers), c.expected) << c.what;
}

TEST(TerminalTraits, GlyphCharactersFromTheProbeElseTheLocale) {
    const auto probe = [](int columns) {
        TerminalAnswers answers;
        answers.probeColumns = columns;
        return answers;
    };
    const TerminalEnvironment utf8{"xterm", "", false, false, "en_US.UTF-8"};
    const TerminalEnvironment utf8Lower{"xterm", "", false, false, "de_DE.utf8"};
    const TerminalEnvironment c{"xterm", "", false, false, "C"};
    EXPECT_EQ(chooseGlyphCharacters(utf8, probe(2)), GlyphCharacters::unicode);
    EXPECT_EQ(chooseGlyphCharacters(c, probe(2)), GlyphCharacters::unicode) << "the terminal knows better";
    EXPECT_EQ(chooseGlyphCharacters(utf8, probe(4)), GlyphCharacters::ascii) << "ambiguous widths double";
    EXPECT_EQ(chooseGlyphCharacters(utf8, probe(3)), GlyphCharacters::ascii) << "an 8-bit terminal";
    EXPECT_EQ(chooseGlyphCharacters(utf8, {}), GlyphCharacters::unicode);
    EXPECT_EQ(chooseGlyphCharacters(utf8Lower, {}), GlyphCharacters::unicode);
    EXPECT_EQ(chooseGlyphCharacters(c, {}), GlyphCharacters::ascii);
}

// Entries of a terminfo folder of the test's own, compiled with tic.
class PrivateTerminfo : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/glow-terminfo-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        const std::string source = folder_ + "/entries.src";
        std::ofstream(source) << "glow-plain|a terminal that places the cursor,\n"
                                 "\tcols#80, lines#24, colors#256, cup=\\E[%i%p1%d;%p2%dH,\n"
                                 "glow-direct|the same with 24-bit colour,\n"
                                 "\tRGB, use=glow-plain,\n"
                                 "glow-printer|a terminal without cursor addressing,\n"
                                 "\tcols#80,\n";
        const std::string command = "tic -x -o " + folder_ + " " + source + " 2>&1";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "tic cannot compile the entries";
        const char* previous = std::getenv("TERMINFO");
        hadTerminfo_ = previous != nullptr;
        if (hadTerminfo_) previousTerminfo_ = previous;
        setenv("TERMINFO", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (hadTerminfo_) {
            setenv("TERMINFO", previousTerminfo_.c_str(), 1);
        } else {
            unsetenv("TERMINFO");
        }
        std::filesystem::remove_all(folder_);
    }

    std::string folder_;
    bool hadTerminfo_ = false;
    std::string previousTerminfo_;
};

TEST_F(PrivateTerminfo, TraitsOfTheEntry) {
    const TerminfoTraits plain = terminfoTraitsOf("glow-plain");
    EXPECT_TRUE(plain.known);
    EXPECT_TRUE(plain.positionsCursor);
    EXPECT_FALSE(plain.directColour);
    EXPECT_TRUE(terminfoTraitsOf("glow-direct").directColour);
    const TerminfoTraits printer = terminfoTraitsOf("glow-printer");
    EXPECT_TRUE(printer.known);
    EXPECT_FALSE(printer.positionsCursor);
    EXPECT_FALSE(terminfoTraitsOf("glow-no-such-terminal").known);
    EXPECT_FALSE(terminfoTraitsOf("").known);
}

TEST_F(PrivateTerminfo, OnlyATerminalKnownToLackCursorAddressingIsTurnedAway) {
    const auto why = [](const char* term) {
        TerminalEnvironment environment;
        environment.term = term;
        return whyTerminalUnusable(environment, terminfoTraitsOf(term));
    };
    EXPECT_EQ(why("dumb"), "the terminal (TERM=dumb) cannot place the cursor");
    EXPECT_EQ(why("glow-printer"), "the terminal (TERM=glow-printer) cannot place the cursor");
    EXPECT_EQ(why("glow-plain"), std::nullopt);
    EXPECT_EQ(why("glow-no-such-terminal"), std::nullopt) << "a terminal that this machine's terminfo lacks";
    EXPECT_EQ(why(""), std::nullopt);
}

}  // namespace
}  // namespace glow
