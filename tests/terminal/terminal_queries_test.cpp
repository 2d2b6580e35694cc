// Reading the terminal's answers to the start-up queries, with fixtures of
// what real terminals answered, and what the host decides from them.

#include <gtest/gtest.h>

#include <string>

#include "platform/hosts/terminal/terminal_queries.h"

namespace glow {
namespace {

// The answers, byte for byte, as each terminal sent them to the start-up
// queries (xterm 379, tmux 3.3a, GNU screen 4.9, kitty 0.26).
constexpr std::string_view kXterm =
    "\x1b[1;3R\x1b[30;80R\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
constexpr std::string_view kXtermCjkWidth =
    "\x1b[1;5R\x1b[30;80R\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
constexpr std::string_view kXtermLatin1 =
    "\x1b[1;4R\x1b[30;80R\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
constexpr std::string_view kTmux = "\x1b[1;3R\x1b[30;80R\x1b[?1;2c";
constexpr std::string_view kScreen = "\x1b[1;3R\x1b[30;80R\x1b[?1;2c";
constexpr std::string_view kScreenLatin1 = "\x1b[1;4R\x1b[30;80R\x1b[?1;2c";
constexpr std::string_view kKitty = "\x1b[1;3R\x1b[30;80R\x1bP1$r38:2:1:2:3m\x1b\\\x1b[?62;c";

TEST(TerminalQueries, TheAnswerAbout24BitColour) {
    struct Case {
        std::string_view answer;
        std::optional<bool> keeps;
    };
    const Case cases[] = {
        {"1$r0;38:2::1:2:3m", true},   // xterm: colon form, empty colour space
        {"1$r38:2:1:2:3m", true},      // kitty
        {"1$r0;38;2;1;2;3m", true},    // semicolon form
        {"1$r0;38:2:0:1:2:3m", true},  // a colour space given
        {"1$r0;38;5;16m", false},      // kept as the nearest of 256
        {"1$r0m", false},              // dropped
        {"1$r0;38:2::1:2:4m", false},  // another colour
        {"0$r", std::nullopt},         // the request was not understood
        {"1+r524742", std::nullopt},   // an answer to another question
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keepsDirectColourByAnswer(c.answer), c.keeps) << c.answer;
}

TEST(TerminalQueries, AnswersAreReadWhereverTheBytesAreSplit) {
    const std::string typedBefore = "a\x1b[A";  // a key and Up, typed during the queries
    const std::string all = typedBefore + std::string(kXterm) + "\x1bx";
    for (std::size_t split = 0; split <= all.size(); ++split) {
        AnswerReader reader;
        reader.feed(std::string_view(all).substr(0, split));
        reader.feed(std::string_view(all).substr(split));
        ASSERT_TRUE(reader.complete()) << "split at " << split;
        EXPECT_EQ(reader.answers().probeColumns, 2);
        EXPECT_EQ(reader.answers().rows, 30);
        EXPECT_EQ(reader.answers().columns, 80);
        EXPECT_EQ(reader.answers().keepsDirectColour, true);
        EXPECT_EQ(reader.takeTyped(), typedBefore + "\x1bx") << "split at " << split;
    }
}

TEST(TerminalQueries, AnAnswerCutShortIsPassedOnAsItCame) {
    AnswerReader reader;
    reader.feed("\x1b[1;3R\x1bP1$r0;38");
    EXPECT_FALSE(reader.complete());
    EXPECT_EQ(reader.answers().probeColumns, 2);
    EXPECT_EQ(reader.takeTyped(), "\x1bP1$r0;38");
    // A third cursor report is a key (Alt+F3 has the same bytes).
    AnswerReader keys;
    keys.feed("\x1b[1;3R\x1b[24;80R\x1b[1;3R");
    EXPECT_EQ(keys.takeTyped(), "\x1b[1;3R");
}

TEST(TerminalQueries, WhatEachTerminalGets) {
    struct Case {
        const char* terminal;
        std::string_view answers;
        TerminalEnvironment environment;
        ColourDepth depth;
        GlyphCharacters characters;
    };
    const Case cases[] = {
        {"xterm, also over SSH",
         kXterm,
         {"xterm", "", false, false, "C.UTF-8", {}},
         ColourDepth::trueColour,
         GlyphCharacters::unicode},
        {"xterm -cjk_width",
         kXtermCjkWidth,
         {"xterm", "", false, false, "C.UTF-8", {}},
         ColourDepth::trueColour,
         GlyphCharacters::ascii},
        {"LANG=C xterm",
         kXtermLatin1,
         {"xterm", "", false, false, "C", {}},
         ColourDepth::trueColour,
         GlyphCharacters::ascii},
        {"tmux",
         kTmux,
         {"screen", "", false, true, "C.UTF-8", {}},
         ColourDepth::trueColour,
         GlyphCharacters::unicode},
        {"GNU screen",
         kScreen,
         {"screen", "truecolor", true, false, "C.UTF-8", {}},
         ColourDepth::xterm256,
         GlyphCharacters::unicode},
        {"LANG=C GNU screen",
         kScreenLatin1,
         {"screen", "", true, false, "C", {}},
         ColourDepth::xterm256,
         GlyphCharacters::ascii},
        {"kitty",
         kKitty,
         {"xterm-kitty", "", false, false, "C.UTF-8", {}},
         ColourDepth::trueColour,
         GlyphCharacters::unicode},
        {"a terminal that answers nothing",
         "",
         {"vt100", "", false, false, "C.UTF-8", {}},
         ColourDepth::xterm256,
         GlyphCharacters::unicode},
    };
    for (const Case& c : cases) {
        AnswerReader reader;
        reader.feed(c.answers);
        EXPECT_EQ(reader.complete(), !c.answers.empty()) << c.terminal;
        EXPECT_EQ(reader.takeTyped(), "") << c.terminal;
        EXPECT_EQ(chooseColourDepth(c.environment, {true, true, false, 256}, reader.answers()), c.depth)
            << c.terminal;
        EXPECT_EQ(chooseGlyphCharacters(c.environment, reader.answers()), c.characters) << c.terminal;
    }
}

}  // namespace
}  // namespace glow
