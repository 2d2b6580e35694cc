// What the terminal host decides from the environment, terminfo and the
// terminal's answers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/hosts/terminal/terminal_traits.h"

namespace glow {
namespace {

// The cases pin an order of precedence. Under GNU screen neither COLORTERM nor a kept answer
// raises the depth to 24-bit. Elsewhere the terminal's own answer outranks COLORTERM: a dropped
// colour falls back to terminfo's count, so 256 colours give xterm256 even with
// COLORTERM=truecolor. Without an answer, tmux, COLORTERM of truecolor or 24bit, or terminfo's
// direct-colour flag each suffice for trueColour.
TEST(TerminalTraits, ColourDepthFromWhatTheTerminalSaysOfItself) {
    struct Case {
        const char* what;
        TerminalEnvironment environment;
        TerminfoTraits terminfo;
        TerminalAnswers answers;
        ColourDepth expected;
    };
    // The values are, in order: terminfo has an entry, the entry can place the cursor, it claims
    // direct colour, and its number of colours.
    const TerminfoTraits plain{true, true, false, 256};
    const TerminfoTraits direct{true, true, true, 256};
    const TerminfoTraits sixteen{true, true, false, 16};
    const TerminfoTraits eight{true, true, false, 8};
    // Differs from unknown in the first flag, and that decides the result: an entry without a
    // colour count gives ansi8, while a missing entry says nothing and gives xterm256.
    const TerminfoTraits monochrome{true, true, false, -1};
    const TerminfoTraits unknown{false, false, false, -1};
    const TerminalAnswers none;
    // The answer has three states: true, false and none at all. The eight-colour cases need all
    // three, since kept gives trueColour, dropped gives ansi8, and no answer leaves the choice to
    // COLORTERM, tmux and terminfo.
    TerminalAnswers kept;
    kept.keepsDirectColour = true;
    TerminalAnswers dropped;
    dropped.keepsDirectColour = false;
    // The two flags after COLORTERM say that GNU screen and tmux, in that order, are around the
    // program. When both are set, TERM tells which is the inner one: screen-256color gives
    // xterm256, tmux-256color gives trueColour.
    const Case cases[] = {
        {"nothing known", {"xterm-256color", "", false, false, "", {}}, plain, none, ColourDepth::xterm256},
        {"a TERM this machine does not know",
         {"foot", "", false, false, "", {}},
         unknown,
         none,
         ColourDepth::xterm256},
        {"terminfo: 16 colours",
         {"xterm-16color", "", false, false, "", {}},
         sixteen,
         none,
         ColourDepth::ansi16},
        {"terminfo: 8 colours", {"xterm", "", false, false, "", {}}, eight, none, ColourDepth::ansi8},
        {"terminfo: none", {"vt100", "", false, false, "", {}}, monochrome, none, ColourDepth::ansi8},
        {"8 colours, but COLORTERM says 24-bit",
         {"xterm", "truecolor", false, false, "", {}},
         eight,
         none,
         ColourDepth::trueColour},
        {"8 colours, and the terminal kept the colour",
         {"xterm", "", false, false, "", {}},
         eight,
         kept,
         ColourDepth::trueColour},
        {"8 colours, and the terminal dropped it",
         {"xterm", "", false, false, "", {}},
         eight,
         dropped,
         ColourDepth::ansi8},
        {"tmux says screen (8 colours) of itself",
         {"screen", "", false, true, "", {}},
         eight,
         none,
         ColourDepth::trueColour},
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
         {"screen-256color", "truecolor", true, false, "", {}},
         plain,
         none,
         ColourDepth::xterm256},
        {"GNU screen started with TERM=xterm: TERM=screen says 8, screen shows 16",
         {"screen", "truecolor", true, false, "", {}},
         eight,
         kept,
         ColourDepth::ansi16},
        {"GNU screen, whatever answers pass through it",
         {"screen.xterm-256color", "truecolor", true, false, "", {}},
         plain,
         kept,
         ColourDepth::xterm256},
        {"screen started inside tmux",
         {"screen-256color", "truecolor", true, true, "", {}},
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

// Unicode needs a UTF-8 locale and a probe that does not contradict it. Either one alone can force
// ASCII, a missing probe leaves the locale to decide, and the user's wish for ASCII overrides
// both.
TEST(TerminalTraits, GlyphCharactersFromTheLocaleAndTheProbe) {
    // Sets only the probe's width, which is the reported cursor column less one: a report of
    // column 3 is 2 columns, the width that allows Unicode. Ambiguous-width characters drawn
    // double give 4, and a terminal reading the UTF-8 bytes one by one gives 3.
    const auto probe = [](int columns) {
        TerminalAnswers answers;
        answers.probeColumns = columns;
        return answers;
    };
    const TerminalEnvironment utf8{"xterm", "", false, false, "en_US.UTF-8", false};
    // Lower case and without the hyphen, so comparing the locale with the exact text "UTF-8" would
    // fail here.
    const TerminalEnvironment utf8Lower{"xterm", "", false, false, "de_DE.utf8", false};
    // Same as utf8 but for the last field, so with probe(2) only the user's wish can turn the
    // result to ASCII.
    const TerminalEnvironment asked{"xterm", "", false, false, "en_US.UTF-8", true};
    struct Case {
        const char* what;
        TerminalEnvironment environment;
        TerminalAnswers answers;
        GlyphCharacters expected;
    };
    const Case cases[] = {
        {"UTF-8, one column each", utf8, probe(2), GlyphCharacters::unicode},
        {"ambiguous widths double", utf8, probe(4), GlyphCharacters::ascii},
        {"an 8-bit terminal", utf8, probe(3), GlyphCharacters::ascii},
        {"no answer: the locale", utf8, {}, GlyphCharacters::unicode},
        {"utf8 in lower case", utf8Lower, {}, GlyphCharacters::unicode},
        {"LC_ALL=C in a UTF-8 terminal",
         {"xterm", "", false, false, "C", false},
         probe(2),
         GlyphCharacters::ascii},
        {"POSIX", {"xterm", "", false, false, "POSIX", false}, probe(2), GlyphCharacters::ascii},
        {"no locale set", {"xterm", "", false, false, "", false}, {}, GlyphCharacters::ascii},
        {"Latin-1", {"xterm", "", false, false, "de_DE.ISO-8859-1", false}, {}, GlyphCharacters::ascii},
        {"GLOWMARQUINT_ASCII", asked, probe(2), GlyphCharacters::ascii},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseGlyphCharacters(c.environment, c.answers), c.expected) << c.what;

    // Only the first element names std::pair, because the list's type is deduced from it. "0" and
    // the empty string count as not wanted, although the variable is set.
    for (const auto& [value, wanted] : {std::pair{"1", true}, {"yes", true}, {"0", false}, {"", false}}) {
        // The final 1 overwrites an existing value. With 0 the first "1" would stay in place, and
        // the "0" and empty cases would still read it.
        setenv("GLOWMARQUINT_ASCII", value, 1);
        EXPECT_EQ(environmentOfThisProcess().asciiWanted, wanted) << "GLOWMARQUINT_ASCII=" << value;
    }
    // Unset is a different state from empty, so it is checked by itself. Removing the variable
    // also keeps it from reaching later tests in the same process.
    unsetenv("GLOWMARQUINT_ASCII");
    EXPECT_FALSE(environmentOfThisProcess().asciiWanted);
}

// GNU screen holds a lone ESC while a program takes the mouse: there, and in
// the Linux console, which reports none, the pointer stays off, every kind
// of its reporting turned off as elsewhere.
TEST(TerminalTraits, ThePointerIsTakenWhereEscapeStillComesAtOnce) {
    // With both multiplexer flags set, TERM again names the inner one: tmux inside screen takes
    // the pointer, screen inside tmux does not.
    const struct {
        const char* what;
        TerminalEnvironment environment;
        bool pointer;
    } cases[] = {
        {"xterm", {"xterm-256color", "", false, false, "C.UTF-8", false}, true},
        {"tmux", {"tmux-256color", "", false, true, "C.UTF-8", false}, true},
        {"GNU screen", {"screen", "", true, false, "C.UTF-8", false}, false},
        {"tmux inside screen", {"tmux-256color", "", true, true, "C.UTF-8", false}, true},
        {"screen inside tmux", {"screen", "", true, true, "C.UTF-8", false}, false},
        {"the Linux console", {"linux", "", false, false, "C.UTF-8", false}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(takesThePointer(c.environment), c.pointer) << c.what;
        const std::string enter = enterSequence(c.pointer);
        // Comparing the search result with c.pointer checks both directions: the request for mouse
        // reports (mode 1002) must be present where the pointer is taken and absent where it is
        // not.
        EXPECT_EQ(enter.find("\x1b[?1002h") != std::string::npos, c.pointer) << c.what;
        EXPECT_NE(enter.find(std::string(pointerReportingOff())), std::string::npos) << c.what;
        // Resuming has to make the same choice as entering, or the pointer would be lost, or
        // wrongly taken, after a suspension.
        EXPECT_EQ(resumeSequence(c.pointer).find("\x1b[?1002h") != std::string::npos, c.pointer) << c.what;
    }
}

TEST(TerminalTraits, OnlyATerminalKnownToLackCursorAddressingIsTurnedAway) {
    // Fills in TERM alone and leaves the other fields at their defaults, so the verdict rests on
    // the name and the terminfo traits. No value means the terminal is usable.
    const auto why = [](const char* term, TerminfoTraits terminfo) {
        TerminalEnvironment environment;
        environment.term = term;
        return whyTerminalUnusable(environment, terminfo);
    };
    const TerminfoTraits unknown{false, false, false, -1};
    // Refused by name: "foot" below has the same unknown traits and is accepted.
    EXPECT_EQ(why("dumb", unknown), "the terminal (TERM=dumb) cannot place the cursor");
    // Here the entry exists and lacks cursor addressing, which is enough to refuse a name that is
    // not special in itself.
    EXPECT_EQ(why("lpr", {true, false, false, -1}), "the terminal (TERM=lpr) cannot place the cursor");
    EXPECT_EQ(why("xterm", {true, true, false, 8}), std::nullopt);
    EXPECT_EQ(why("foot", unknown), std::nullopt) << "a terminal that this machine's terminfo lacks";
    EXPECT_EQ(why("", unknown), std::nullopt);
}

}  // namespace
}  // namespace glow
