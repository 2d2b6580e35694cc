// Reading the terminal's answers to the start-up queries, with fixtures of
// what real terminals answered, and what the host decides from them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/hosts/terminal/terminal_queries.h"

namespace glow {
namespace {

// The answers, byte for byte, as each terminal sent them to the start-up
// queries (xterm 379, tmux 3.3a, GNU screen 4.9, kitty 0.26); only kitty
// answers the question about its keyboard protocol.
constexpr std::string_view kXterm =
    "\x1b[1;3R\x1b[30;80R\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b]4;1;rgb:cdcd/0000/0000\x1b\\"
    "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
constexpr std::string_view kXtermCjkWidth =
    "\x1b[1;5R\x1b[30;80R\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
constexpr std::string_view kXtermLatin1 =
    "\x1b[1;4R\x1b[30;80R\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
constexpr std::string_view kTmux = "\x1b[1;3R\x1b[30;80R\x1b[?1;2c";
constexpr std::string_view kScreen = "\x1b[1;3R\x1b[30;80R\x1b[?1;2c";
constexpr std::string_view kScreenLatin1 = "\x1b[1;4R\x1b[30;80R\x1b[?1;2c";
constexpr std::string_view kKitty = "\x1b[1;3R\x1b[30;80R\x1bP1$r38:2:1:2:3m\x1b\\\x1b[?1u\x1b[?62;c";

KeyText ext(int scanCode) { return extendedKey(static_cast<std::uint8_t>(scanCode)); }

// The start's decoder, fed `chunks` as separate reads: what the replies
// say, and the keys typed among them.
struct Read {
    TerminalAnswers answers;
    std::vector<KeyText> keys;
};
Read readAll(const std::vector<std::string_view>& chunks) {
    KeyDecoder decoder;
    decoder.expectAnswers(kStartupCursorReports);
    Read read;
    for (const std::string_view chunk : chunks) {
        DecodedInput decoded;
        decoder.feed(chunk, decoded);
        for (const TerminalReply& reply : decoded.replies)
            takeReply(reply, read.answers);
        read.keys.insert(read.keys.end(), decoded.keys.begin(), decoded.keys.end());
    }
    return read;
}

// xterm answers with four hexadecimal digits a level, others with two or
// one; anything else is no answer about a basic colour.
TEST(TerminalQueries, TheAnswerAboutABasicColour) {
    const struct {
        std::string_view answer;
        std::optional<std::pair<int, Rgb8>> colour;
    } cases[] = {
        {"4;1;rgb:cdcd/0000/0000", std::pair(1, Rgb8{205, 0, 0})},
        {"4;15;rgb:ff/ff/ff", std::pair(15, Rgb8{255, 255, 255})},
        {"4;3;rgb:c/8/0", std::pair(3, Rgb8{204, 136, 0})},
        {"4;16;rgb:00/00/00", std::nullopt},
        {"4;1;rgb:cdcd/0000", std::nullopt},
        {"4;1;rgb:cdcd/0000/0000/0000", std::nullopt},
        {"4;1;rgb:xx/00/00", std::nullopt},
        {"4;1;?", std::nullopt},
        {"11;rgb:0000/0000/0000", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(basicColourByAnswer(c.answer), c.colour) << c.answer;
}

// The basic colours as xterm answers about them, a theme's in place of
// its own: what the terminal says counts, colour by colour, and where it
// says nothing, the Linux console's VGA colours or else xterm's.
TEST(TerminalQueries, TheBasicColoursAsTheTerminalShowsThem) {
    const std::string themed =
        "\x1b]4;1;rgb:dcdc/3232/2f2f\x1b\\\x1b]4;3;rgb:b5b5/8989/0000\x1b\\\x1b]4;7;rgb:eeee/e8e8/d5d5\x1b\\"
        "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
    const Read read = readAll({themed});
    const TerminalEnvironment xterm{"xterm", "", false, false, "C.UTF-8", {}};
    BasicColours expected = kXtermBasicColours;
    expected[1] = {220, 50, 47};
    expected[3] = {181, 137, 0};
    expected[7] = {238, 232, 213};
    EXPECT_EQ(chooseBasicColours(xterm, read.answers), expected);
    EXPECT_EQ(chooseBasicColours(xterm, {}), kXtermBasicColours);
    const TerminalEnvironment console{"linux", "", false, false, "C.UTF-8", {}};
    EXPECT_EQ(chooseBasicColours(console, {}), kVgaBasicColours);
    EXPECT_TRUE(read.keys.empty());
}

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
        const Read read =
            readAll({std::string_view(all).substr(0, split), std::string_view(all).substr(split)});
        ASSERT_TRUE(read.answers.complete) << "split at " << split;
        EXPECT_EQ(read.answers.probeColumns, 2);
        EXPECT_EQ(read.answers.rows, 30);
        EXPECT_EQ(read.answers.columns, 80);
        EXPECT_EQ(read.answers.keepsDirectColour, true);
        EXPECT_EQ(read.keys, (std::vector<KeyText>{"a", ext(0x48), ext(0x2d)})) << "split at " << split;
    }
}

TEST(TerminalQueries, AnAnswerCutShortIsFinishedByWhatComesLater) {
    const Read cut = readAll({"\x1b[1;3R\x1bP1$r0;38"});
    EXPECT_FALSE(cut.answers.complete);
    EXPECT_EQ(cut.answers.probeColumns, 2);
    EXPECT_EQ(cut.answers.keepsDirectColour, std::nullopt);
    EXPECT_TRUE(cut.keys.empty());
    const Read finished = readAll({"\x1b[1;3R\x1bP1$r0;38", ":2::1:2:3m\x1b\\"});
    EXPECT_EQ(finished.answers.keepsDirectColour, true);
    EXPECT_TRUE(finished.keys.empty()) << "no byte of the answer is a key";
    // A third cursor report is a key (Alt+F3 has the same bytes).
    const Read third = readAll({"\x1b[1;3R\x1b[24;80R\x1b[1;3R"});
    EXPECT_EQ(third.keys, (std::vector<KeyText>{ext(0x6a)}));
}

// From a descriptor as the host reads it: up to the last answer, or until
// the time is up; answers that come later are replies of the same decoder.
TEST(TerminalQueries, TheStartReadsUntilTheLastAnswerOrTheTimeLimit) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const auto send = [&](std::string_view bytes) {
        ASSERT_EQ(write(pipeFds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    };
    TimedKeyDecoder decoder;
    std::vector<KeyText> keys;
    send("x\x1b[1;3R\x1b[30;80R\x1b[?62;cy");
    const TerminalAnswers all = readAnswers(pipeFds[0], std::chrono::seconds(5), decoder, keys);
    EXPECT_TRUE(all.complete);
    EXPECT_EQ(all.rows, 30);
    EXPECT_EQ(keys, (std::vector<KeyText>{"x", "y"})) << "keys read with the answers are kept";

    TimedKeyDecoder late;
    keys.clear();
    send("z\x1b[1;3R\x1bP1$r0;");
    const TerminalAnswers early = readAnswers(pipeFds[0], std::chrono::milliseconds(20), late, keys);
    EXPECT_FALSE(early.complete);
    EXPECT_EQ(early.probeColumns, 2);
    DecodedInput decoded;
    late.feed("38:2::1:2:3m\x1b\\\x1b[30;80R\x1b[?62;c", std::chrono::steady_clock::now(), decoded);
    EXPECT_EQ(keys, (std::vector<KeyText>{"z"}));
    EXPECT_TRUE(decoded.keys.empty()) << "the late answers are no keys";
    EXPECT_EQ(decoded.replies.size(), 3u);
    close(pipeFds[0]);
    close(pipeFds[1]);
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
        const Read read = readAll({c.answers});
        EXPECT_EQ(read.answers.complete, !c.answers.empty()) << c.terminal;
        EXPECT_TRUE(read.keys.empty()) << c.terminal;
        EXPECT_EQ(chooseColourDepth(c.environment, {true, true, false, 256}, read.answers), c.depth)
            << c.terminal;
        EXPECT_EQ(chooseGlyphCharacters(c.environment, read.answers), c.characters) << c.terminal;
        EXPECT_EQ(read.answers.keyboardFlags, c.answers == kKitty ? std::optional<int>(1) : std::nullopt)
            << c.terminal << ": the keyboard protocol";
    }
}

}  // namespace
}  // namespace glow
