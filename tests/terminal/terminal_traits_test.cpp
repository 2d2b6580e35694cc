// What the terminal host decides from the environment, terminfo and the
// terminal's answers.

#include <gtest/gtest.h>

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
        {"nothing known", {"xterm-256color", "", false, false, "", {}}, plain, none, ColourDepth::xterm256},
        {"COLORTERM=truecolor",
         {"xterm-256color", "truecolor", false, false, "", {}},
         plain,
         none,
         ColourDepth::trueColour},
        {"COLORTERM=24bit",
         {"xterm-256color", "24bit", false, false, "", {}},
         plain,
         none,
         ColourDepth::trueColour},
        {"COLORTERM=yes",
         {"xterm-256color", "yes", false, false, "", {}},
         plain,
         none,
         ColourDepth::xterm256},
        {"over SSH, the terminal kept the colour",
         {"xterm-256color", "", false, false, "", {}},
         plain,
         kept,
         ColourDepth::trueColour},
        {"the terminal dropped it, whatever COLORTERM says",
         {"xterm-256color", "truecolor", false, false, "", {}},
         plain,
         dropped,
         ColourDepth::xterm256},
        {"terminfo RGB or Tc",
         {"xterm-direct", "", false, false, "", {}},
         direct,
         none,
         ColourDepth::trueColour},
        {"tmux", {"screen", "", false, true, "", {}}, plain, none, ColourDepth::trueColour},
        {"GNU screen with COLORTERM inherited",
         {"screen", "truecolor", true, false, "", {}},
         plain,
         none,
         ColourDepth::xterm256},
        {"GNU screen, whatever answers pass through it",
         {"screen", "truecolor", true, false, "", {}},
         plain,
         kept,
         ColourDepth::xterm256},
        {"screen started inside tmux",
         {"screen", "truecolor", true, true, "", {}},
         plain,
         none,
         ColourDepth::xterm256},
        {"tmux started inside GNU screen",
         {"tmux-256color", "", true, true, "", {}},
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
    const TerminalEnvironment utf8{"xterm", "", false, false, "en_US.UTF-8", {}};
    const TerminalEnvironment utf8Lower{"xterm", "", false, false, "de_DE.utf8", {}};
    const TerminalEnvironment c{"xterm", "", false, false, "C", {}};
    EXPECT_EQ(chooseGlyphCharacters(utf8, probe(2)), GlyphCharacters::unicode);
    EXPECT_EQ(chooseGlyphCharacters(c, probe(2)), GlyphCharacters::unicode) << "the terminal knows better";
    EXPECT_EQ(chooseGlyphCharacters(utf8, probe(4)), GlyphCharacters::ascii) << "ambiguous widths double";
    EXPECT_EQ(chooseGlyphCharacters(utf8, probe(3)), GlyphCharacters::ascii) << "an 8-bit terminal";
    EXPECT_EQ(chooseGlyphCharacters(utf8, {}), GlyphCharacters::unicode);
    EXPECT_EQ(chooseGlyphCharacters(utf8Lower, {}), GlyphCharacters::unicode);
    EXPECT_EQ(chooseGlyphCharacters(c, {}), GlyphCharacters::ascii);
}

TEST(TerminalTraits, OnlyATerminalKnownToLackCursorAddressingIsTurnedAway) {
    const auto why = [](const char* term, TerminfoTraits terminfo) {
        TerminalEnvironment environment;
        environment.term = term;
        return whyTerminalUnusable(environment, terminfo);
    };
    const TerminfoTraits unknown{false, false, false};
    EXPECT_EQ(why("dumb", unknown), "the terminal (TERM=dumb) cannot place the cursor");
    EXPECT_EQ(why("lpr", {true, false, false}), "the terminal (TERM=lpr) cannot place the cursor");
    EXPECT_EQ(why("xterm", {true, true, false}), std::nullopt);
    EXPECT_EQ(why("foot", unknown), std::nullopt) << "a terminal that this machine's terminfo lacks";
    EXPECT_EQ(why("", unknown), std::nullopt);
}

}  // namespace
}  // namespace glow
