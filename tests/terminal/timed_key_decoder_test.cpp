// When a pause decides what the terminal's bytes are, on a clock of the
// test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/hosts/terminal/timed_key_decoder.h"

namespace glow {
namespace {

using Clock = TimedKeyDecoder::Clock;
using std::chrono::milliseconds;

const Clock::time_point kStart = Clock::time_point() + std::chrono::hours(1);

// Longer where it most likely begins a sequence: while the start's answers
// are to come, or where the kitty keyboard protocol sends Escape as one.
TEST(TimedKeyDecoder, ALoneEscIsEscapeAfterThePause) {
    enum { plain, keyboardProtocol, answersToCome };
    for (const int terminal : {plain, keyboardProtocol, answersToCome}) {
        TimedKeyDecoder keys;
        if (terminal == keyboardProtocol) keys.setKeyboardFlags(1);
        if (terminal == answersToCome) keys.expectAnswers(0, kStart);
        const milliseconds wait = terminal == plain ? kEscapeWait : kEscapeWaitForASequence;
        DecodedInput decoded;
        EXPECT_EQ(keys.decisionDue(), std::nullopt);
        keys.feed("\x1b", kStart, decoded);
        EXPECT_EQ(keys.decisionDue(), kStart + wait);
        keys.decide(kStart + wait - milliseconds(1), decoded);
        EXPECT_TRUE(decoded.keys.empty()) << terminal;
        keys.decide(kStart + wait, decoded);
        EXPECT_EQ(decoded.keys, std::vector<KeyText>{"\x1b"}) << terminal;
        EXPECT_EQ(keys.decisionDue(), std::nullopt);
    }
}

// Once a lone ESC counted as Escape, the rest of the key that a link split
// off gives nothing when it comes too soon for a key typed on seeing what
// Escape did; what the user types then is a key.
TEST(TimedKeyDecoder, TheRestOfAKeySplitLongerThanThePauseGivesNothing) {
    const struct {
        const char* what;
        std::string rest;
        milliseconds afterEscape;  // after the ESC counted as Escape
        milliseconds roundTrip;
        bool keys;  // whether the rest gives keys
    } cases[] = {
        {"an arrow's rest", "[C", milliseconds(100), milliseconds(0), false},
        {"F5's rest, long after", "[15~", milliseconds(1900), milliseconds(0), false},
        {"'[' typed later", "[C", milliseconds(2100), milliseconds(0), true},
        {"Alt+x's rest", "x", milliseconds(100), milliseconds(0), false},
        {"x typed on seeing the farewell", "x", milliseconds(250), milliseconds(0), true},
        {"Alt+x's rest over a distant link", "x", milliseconds(350), milliseconds(300), false},
        {"x typed over that link", "x", milliseconds(600), milliseconds(300), true},
    };
    for (const auto& c : cases) {
        TimedKeyDecoder keys;
        keys.setRoundTrip(c.roundTrip);
        DecodedInput decoded;
        keys.feed("\x1b", kStart, decoded);
        const Clock::time_point escape = kStart + kEscapeWait;
        keys.decide(escape, decoded);
        keys.feed(c.rest, escape + c.afterEscape, decoded);
        keys.feed("\x1b[A", escape + c.afterEscape, decoded);
        const std::size_t rest = c.keys ? c.rest.size() : 0;
        ASSERT_EQ(decoded.keys.size(), 2 + rest) << c.what;
        EXPECT_EQ(decoded.keys.front(), "\x1b") << c.what;
        EXPECT_EQ(decoded.keys.back(), extendedKey(0x48)) << c.what << ": the next key is one";
    }
}

// The link's round trip is how long the first answer's first bytes took: a
// tail the link held back adds nothing, and a key typed before the answer
// came measures only how long the user looked.
TEST(TimedKeyDecoder, TheFirstAnswerMeasuresTheRoundTrip) {
    struct Bytes {
        const char* text;
        milliseconds after;  // after the questions
    };
    const struct {
        const char* what;
        std::vector<Bytes> bytes;
        std::optional<milliseconds> roundTrip;
    } cases[] = {
        {"an answer in one piece", {{"\x1b[?62c", milliseconds(60)}}, milliseconds(60)},
        {"its tail held back", {{"\x1b", milliseconds(60)}, {"[?62c", milliseconds(260)}}, milliseconds(60)},
        {"a key typed first",
         {{"r", milliseconds(1500)}, {"\x1b[?62c", milliseconds(1600)}},
         milliseconds(1600)},
        {"keys and no answer", {{"r", milliseconds(1500)}, {"\x1b[A", milliseconds(1600)}}, std::nullopt},
    };
    for (const auto& c : cases) {
        TimedKeyDecoder keys;
        keys.expectAnswers(0, kStart);
        DecodedInput decoded;
        for (const Bytes& bytes : c.bytes)
            keys.feed(bytes.text, kStart + bytes.after, decoded);
        const std::optional<Clock::duration> expected = c.roundTrip;
        EXPECT_EQ(keys.measuredRoundTrip(), expected) << c.what;
    }
}

TEST(TimedKeyDecoder, APasteWhoseEndNeverCameEndsAfterAPause) {
    TimedKeyDecoder keys;
    DecodedInput decoded;
    keys.feed("\x1b[200~abc", kStart, decoded);
    EXPECT_EQ(keys.decisionDue(), kStart + kPasteEndWait);
    keys.decide(kStart + kPasteEndWait, decoded);
    keys.feed("d", kStart + kPasteEndWait, decoded);
    EXPECT_EQ(decoded.keys, std::vector<KeyText>{"d"});
}

}  // namespace
}  // namespace glow
