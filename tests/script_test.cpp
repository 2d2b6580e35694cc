/*
 * Follows a replay script from its text to the keys a program receives. `parseScript` turns the
 * whole text into timed keys, gestures and snapshots, while `ScriptReader` takes it piece by piece
 * from an input function. `ScriptedHost` hands the keys out on `pollKey` and moves its own clock,
 * and `ScriptedRun` drives the program with them until the script is used up. Times are hundredths
 * of a second since the start; the `clock` line sets only the time of day.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/program_board.h"
#include "app/scripted_run.h"
#include "platform/boards/board_chunk.h"
#include "platform/hosts/scripted/scripted_host.h"
#include "platform/platform.h"
#include "platform/script/script.h"
#include "platform/script/script_writing.h"

namespace glow {
namespace {

// The script mixes blank lines, comments, a CRLF line end and every command but `board`. Nine keys
// come first, at indexes 0..8, then the seven gestures, which share the same list because they are
// given out in the same order of time.
TEST(Script, ReadsEveryCommandAndToken) {
    const Script script = parseScript(
        "clock 23:59:58.50   # start just before midnight\n"
        "\n"
        "# a comment line\r\n"
        "0.40 key Enter\n"
        "1 snapshot title.png\n"
        "1.13 key R\n"
        "1.13 key r\n"
        "1.2 key Alt+F4\n"
        "1.2 key byte 0xe4\n"
        "1.2 key ext 59\n"
        "1.2 key Ctrl+C\n"
        "1.2 key #\n"
        "1.2 key F12 # trailing comment\n"
        "1.3 click 12 5\n"
        "1.3 secondclick 40 23\n"
        "1.3 drag 1 1 2 1 2 2 # the cells entered\n"
        "1.3 pick glyph 219\n"
        "1.3 pick colour 20\n"
        "1.3 undo\n"
        "1.3 redo\n");
    // 23:59:58.50 is 86398.5 seconds after midnight, so 8639850 hundredths.
    EXPECT_EQ(script.startOfDayHundredths, ((23 * 60 + 59) * 60 + 58) * 100 + 50);
    ASSERT_EQ(script.keys.size(), 16u);
    EXPECT_EQ(script.keys[0].atHundredths, 40);
    EXPECT_EQ(script.keys[0].text, characterKey(13));
    EXPECT_EQ(script.keys[1].text, "R");
    EXPECT_EQ(script.keys[2].text, "r");
    EXPECT_EQ(script.keys[2].atHundredths, 113);
    EXPECT_EQ(script.keys[3].text, extendedKey(0x6b));
    // One decimal means tenths: `1.2` is 120 hundredths, not 102.
    EXPECT_EQ(script.keys[3].atHundredths, 120);
    EXPECT_EQ(script.keys[4].text, characterKey(0xe4));
    // The script says `ext 59` in decimal, which is 0x3b, the code that `F1` gives by name.
    EXPECT_EQ(script.keys[5].text, extendedKey(0x3b));
    EXPECT_EQ(script.keys[6].text, characterKey(3));
    // Where a key is expected, `#` is the key itself; the line after it in the script shows that a
    // `#` following the key starts a comment.
    EXPECT_EQ(script.keys[7].text, "#");
    EXPECT_EQ(script.keys[8].text, extendedKey(0x86));
    EXPECT_FALSE(script.keys[8].gesture);
    const std::vector<Gesture> gestures = {Click{{12, 5}},
                                           SecondClick{{40, 23}},
                                           Drag{{{1, 1}, {2, 1}, {2, 2}}, false},
                                           Pick{Pick::Kind::glyph, 219},
                                           Pick{Pick::Kind::colour, 20},
                                           Undo{},
                                           Redo{}};
    // Seven gestures follow the nine plain keys, hence the offset of 9.
    for (std::size_t i = 0; i < gestures.size(); ++i) {
        ASSERT_TRUE(script.keys[9 + i].gesture);
        EXPECT_EQ(*script.keys[9 + i].gesture, gestures[i]) << i;
        EXPECT_EQ(script.keys[9 + i].atHundredths, 130);
    }
    ASSERT_EQ(script.snapshots.size(), 1u);
    EXPECT_EQ(script.snapshots[0].atHundredths, 100);
    EXPECT_EQ(script.snapshots[0].file, "title.png");
    EXPECT_EQ(script.snapshots[0].line, 5);
}

// A board typed in is one line, read back as the opened board's gesture;
// the host types it where the line stands, and the keys after it go on
// from there.
TEST(Script, ABoardLineReadsBackAndIsTypedInItsPlace) {
    Board board;
    board.at(1, 1) = {65, 4};
    board.at(40, 23) = {255, 245};
    const std::string line = scriptGestureLine(100, openedBoard(board));
    // The board travels as the hexadecimal digits of its chunk, two for each byte, between the
    // command and the line end.
    EXPECT_EQ(line.size(), std::string("1.00 board \n").size() + 2 * kBoardChunkSize);
    // The first 11 characters are `1.00 board `, which stay in lower case; only the digits are
    // turned, to show that they are read in either case.
    std::string upper = line;
    std::transform(upper.begin() + 11, upper.end(), upper.begin() + 11,
                   [](char c) { return std::toupper(c); });
    for (const std::string& boardLine : {line, upper}) {
        const Script script = parseScript("1.00 key Enter\n" + boardLine + "1.00 key R\n");
        ASSERT_EQ(script.keys.size(), 3u);
        ASSERT_TRUE(script.keys[1].gesture);
        EXPECT_EQ(script.keys[1].atHundredths, 100);
        EXPECT_EQ(*script.keys[1].gesture, openedBoard(board));
    }
    // The same script is now run, not just parsed. The program's board at the end has to match in
    // every cell, so the keys before and after the board line must neither be lost nor change
    // places with it.
    ScriptedRun run(parseScript("1.00 key Enter\n" + line + "1.00 key R\n"));
    EXPECT_EQ(run.run(), ScriptedRunEnd::scriptUsedUp);
    Board expected = board;
    expected.at(1, 1).glyph = 66;  // R on the first cell, where the cursor ends
    EXPECT_EQ(boardOfProgram(run.program().state()), expected);
}

// Keys with a character of their own give that one character, and Ctrl with a letter gives its
// place in the alphabet, so Ctrl+Z is 26. The others give an extended key with the PC's scan code,
// where F11 does not follow on from F10: 0x44, then 0x85.
TEST(Script, KeyNames) {
    struct Case {
        const char* token;
        KeyText text;
    };
    const Case cases[] = {
        {"Space", " "},
        {"Esc", characterKey(27)},
        {"Tab", characterKey(9)},
        {"Backspace", characterKey(8)},
        {"Up", extendedKey(0x48)},
        {"Down", extendedKey(0x50)},
        {"Left", extendedKey(0x4b)},
        {"Right", extendedKey(0x4d)},
        {"Home", extendedKey(0x47)},
        {"End", extendedKey(0x4f)},
        {"PgUp", extendedKey(0x49)},
        {"PgDn", extendedKey(0x51)},
        {"Ins", extendedKey(0x52)},
        {"Del", extendedKey(0x53)},
        {"F1", extendedKey(0x3b)},
        {"F10", extendedKey(0x44)},
        {"F11", extendedKey(0x85)},
        {"Alt+F1", extendedKey(0x68)},
        {"Alt+F10", extendedKey(0x71)},
        {"Ctrl+A", characterKey(1)},
        {"Ctrl+Z", characterKey(26)},
        {"~", "~"},
        {"!", "!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyTextOfToken(c.token), c.text) << c.token;
}

TEST(Script, EveryKeyTextHasATokenThatReadsBackAsIt) {
    std::vector<KeyText> keys;
    // Starts at 1, because a zero byte is no character key: `key byte 0` is refused by the parser.
    // Among the extended codes 0 is allowed.
    for (int code = 1; code < 256; ++code)
        keys.push_back(characterKey(static_cast<std::uint8_t>(code)));
    for (int code = 0; code < 256; ++code)
        keys.push_back(extendedKey(static_cast<std::uint8_t>(code)));
    for (const KeyText& key : keys) {
        const std::string token = tokenOfKeyText(key);
        // The token goes through a whole script line, so it must also survive being split into
        // words, as `ext 0x94` and `byte 200` are, and `#` must not turn into a comment.
        const Script script = parseScript("0.00 key " + token + "\n");
        ASSERT_EQ(script.keys.size(), 1u) << token;
        EXPECT_EQ(script.keys[0].text, key) << token;
    }
    EXPECT_EQ(tokenOfKeyText(characterKey(9)), "Tab");
    EXPECT_EQ(tokenOfKeyText(characterKey(1)), "Ctrl+A");
    EXPECT_EQ(tokenOfKeyText(extendedKey(0x94)), "ext 0x94");
    EXPECT_EQ(tokenOfKeyText(characterKey(200)), "byte 200");
    EXPECT_EQ(tokenOfKeyText(""), "");
}

// Each case gives the line and the full message that the error must carry. Numbers are checked for
// length before range, so `00001` is refused for its five digits although its value is in range,
// while `0001` is accepted.
TEST(Script, MalformedLinesNameTheirLine) {
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    // One byte over the limit and made only of `#`, so it shows that a comment is held to the
    // limit too.
    const std::string longLine(kLongestScriptLine + 1, '#');
    const Case cases[] = {
        {"1.00 key Foo", 1, "unknown key 'Foo'"},
        {"\n1.234 key A", 2, "bad time '1.234', expected seconds with at most two decimals"},
        {"-1 key A", 1, "bad time '-1', expected seconds with at most two decimals"},
        {"1. key A", 1, "bad time '1.', expected seconds with at most two decimals"},
        {"2 key A\n1 key B", 2, "time 1.00 goes back before 2.00"},
        {"1 key A\nclock 10:00:00", 2, "clock must come before any other command"},
        {"clock 24:00:00", 1, "bad time of day '24:00:00', expected HH:MM:SS.hh"},
        {"clock 10:60:00", 1, "bad time of day '10:60:00', expected HH:MM:SS.hh"},
        {"clock", 1, "clock takes one time of day, as HH:MM:SS.hh"},
        {"1 press A", 1,
         "unknown command 'press', expected key, snapshot, click, secondclick, drag, pick, undo, redo or "
         "board"},
        {"1", 1, "missing command after the time"},
        {"1 key", 1, "missing key token"},
        {"1 key A B", 1, "unexpected 'B' after the key"},
        {"1 key byte 0", 1, "bad number '0' for byte, expected 1..255"},
        {"1 key byte 256", 1, "bad number '256' for byte, expected 1..255"},
        {"1 key ext 0x1ff", 1, "bad number '0x1ff' for ext, expected 0..255"},
        {"1 key byte 0001", 1, ""},
        {"1 key byte 00001", 1, "bad number '00001' for byte: more than 4 digits"},
        {"1 key ext 0x000ff", 1, "bad number '0x000ff' for ext: more than 4 digits"},
        {"1 key byte 1e", 1, "bad number '1e' for byte, expected 1..255"},
        {"1 board", 1, "missing board data"},
        {"1 board 0a0", 1, "bad board data: expected hexadecimal digits, two a byte"},
        {"1 board 0x", 1, "bad board data: expected hexadecimal digits, two a byte"},
        {"1 board 010a0a", 1, "bad board data: the board chunk holds a board of 10 x 10 cells, not 40 x 23"},
        {"1 board 01 02", 1, "unexpected '02' after the board data"},
        {"\xef\xbb\xbf"
         "0 key A",
         1, "the script starts with a UTF-8 byte-order mark: save it without one"},
        {std::string("\xff\xfe"
                     "0\0 \0k\0",
                     8),
         1, "the script is UTF-16 text (it starts with a byte-order mark): save it as UTF-8"},
        {"1 key ext", 1, "missing number after ext"},
        {"1 snapshot", 1, "missing snapshot file"},
        {"1 snapshot a.png b.png", 1, "unexpected 'b.png' after the file name"},
        {"99999999 key A", 1, "time '99999999' is too far ahead"},
        {"0 key A\n1 key \x01\x7f\\\xc3\xa9", 2, R"(unknown key '\x01\x7f\\\xc3\xa9')"},
        {"1 snapshot a.png " + std::string(100, 'b'), 1,
         "unexpected '" + std::string(32, 'b') + "...' after the file name"},
        {std::string("0 key A\n1 key ") + '\0', 2, "NUL byte in line"},
        {"0 key A\n" + longLine + "\n1 key B", 2, "line longer than 8192 bytes"},
        {"0 key A\n" + longLine, 2, "line longer than 8192 bytes"},
        {"1 click 41 1", 1, "bad column '41', expected 1..40"},
        {"1 secondclick 1 24", 1, "bad row '24', expected 1..23"},
        {"1 click 5", 1, "missing row after the column '5'"},
        {"1 click", 1, "click takes a cell: COLUMN ROW"},
        {"1 click 5 5 5", 1, "unexpected '5' at the end"},
        {"1 drag", 1, "drag takes the cells it enters: COLUMN ROW COLUMN ROW ..."},
        {"1 drag 1 1 2", 1, "missing row after the column '2'"},
        {"1 pick glyph 31", 1, "bad glyph '31', expected 32..255"},
        {"1 pick colour 16", 1, "bad colour '16', expected 1..15 or 20..245"},
        {"1 pick colour 246", 1, "bad colour '246', expected 1..15 or 20..245"},
        {"1 pick color 5", 1, "pick takes glyph N or colour N"},
        {"1 pick glyph", 1, "missing number after pick glyph"},
        {"1 undo 2", 1, "unexpected '2' at the end"},
    };
    for (const Case& c : cases) {
        // Failure messages quote only the first 40 characters, as some cases are thousands of
        // bytes long.
        const std::string shown = c.text.substr(0, 40);
        try {
            (void)parseScript(c.text);
            // An empty message marks a text that must be accepted.
            if (!c.message.empty()) ADD_FAILURE() << "accepted: " << shown;
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.line(), c.line) << shown;
            EXPECT_EQ(error.what(), c.message) << shown;
        }
    }
    // The longest line allowed, with a carriage return beyond it.
    EXPECT_NO_THROW(parseScript(std::string(kLongestScriptLine, '#') + "\r\n0 key A\n"));
}

// Gives `head`, then `body` over and over up to `end` bytes in all; counts
// the bytes given.
ScriptInput repeatingInput(std::string head, std::string body, std::uint64_t end, std::uint64_t& given) {
    // `given` is captured by reference, so the caller's counter has to outlive the returned
    // function; the other values are moved or copied into it.
    return [head = std::move(head), body = std::move(body), end, &given](char* buffer, std::size_t size) {
        std::size_t count = 0;
        // `given` is both the count and the position in the stream. With a head of 3 bytes and a
        // body of 2, byte 3 is body[0], byte 4 body[1] and byte 5 body[0] again. Once `end` is
        // reached the loop does not start and the function returns 0.
        for (; count < size && given < end; ++count, ++given)
            buffer[count] = given < head.size() ? head[given] : body[(given - head.size()) % body.size()];
        return count;
    };
}

// A finite end, so that a reader which never refused its input would still finish and fail the
// test instead of hanging it.
constexpr std::uint64_t kSixtyFourMegabytes = 64 << 20;

TEST(ScriptReader, RefusesAnEndlessLineWithoutReadingItAll) {
    struct Case {
        const char* name;
        std::string head;
        std::string body;
        std::int64_t line;
        const char* message;
    };
    const Case cases[] = {
        {"one long word", "", "A", 1, "line longer than 8192 bytes"},
        {"words after a key", "0.10 key Enter\n0.20 key A", " A", 2, "line longer than 8192 bytes"},
        {"NUL bytes", "", std::string(1, '\0'), 1, "NUL byte in line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t given = 0;
        try {
            // Built inside the `try`, so that an error thrown while the reader is being made is
            // checked like one thrown by `next`.
            ScriptReader reader(repeatingInput(c.head, c.body, kSixtyFourMegabytes, given));
            ScriptCommand command;
            while (reader.next(command)) {
            }
            ADD_FAILURE() << "accepted";
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.line(), c.line);
            EXPECT_STREQ(error.what(), c.message);
        }
        // Less than 1 MiB of the 64 MiB on offer may be read by the time the line is refused.
        EXPECT_LT(given, 1u << 20);
    }
}

// The program types R for ever at 0.20: the run goes on while the script
// is read a piece at a time.
TEST(ScriptedRun, TakesTheScriptAsTheRunReachesIt) {
    std::uint64_t given = 0;
    ScriptedRun run(std::make_unique<ScriptReader>(
        repeatingInput("clock 08:00:00\n0.10 key Enter\n", "0.20 key R\n", kSixtyFourMegabytes, given)));
    // The script is far too long to run to its end, so the observer throws this to get out of
    // `run` after 10000 passes.
    struct Enough {};
    int passes = 0;
    run.program().setPassObserver([&](const Program&) {
        if (++passes == 10000) throw Enough{};
    });
    EXPECT_THROW(run.run(), Enough);
    // The Enter and then 10000 times R, as many as the passes counted.
    EXPECT_EQ(run.host().keysTaken(), 10001u);
    // All the R lines carry the same time, and the clock stands still as long as there is a key to
    // take.
    EXPECT_EQ(run.host().elapsedHundredths(), 20);
    EXPECT_EQ(run.host().clockSeconds(), 8 * 60 * 60 + 0.2f);
    // 10000 lines of 11 bytes are about 110000 bytes, so a run that reads only as far as it needs
    // stays well below 1 MiB.
    EXPECT_LT(given, 1u << 20);
}

// Each poll that finds no key moves the time on by one hundredth, and polls that return a key
// leave it alone. From 23:59:59.98 two empty polls bring the clock to midnight, where it starts
// again at 0; the time of the keys is counted separately and goes on to 3, when C is due.
TEST(ScriptedHost, ClockMovesOnlyOnPollsThatFindNoKey) {
    Script script = parseScript("clock 23:59:59.98\n0 key A\n0 key B\n0.03 key C\n");
    ScriptedHost host(script);
    Screen screen;
    screen.enterGraphicsMode();
    host.openDisplay(screen);
    EXPECT_EQ(host.clockSeconds(), 86399.98f);
    EXPECT_EQ(host.pollKey(), "A");
    EXPECT_EQ(host.pollKey(), "B");
    EXPECT_EQ(host.clockSeconds(), 86399.98f);
    EXPECT_EQ(host.pollKey(), "");
    EXPECT_EQ(host.clockSeconds(), 86399.99f);
    EXPECT_EQ(host.pollKey(), "");
    EXPECT_EQ(host.clockSeconds(), 0.0f);  // midnight
    EXPECT_EQ(host.pollKey(), "");
    EXPECT_EQ(host.pollKey(), "C");
    EXPECT_EQ(host.elapsedHundredths(), 3);
    // After the last key the host throws instead of answering "no key" for ever, which is what
    // ends a run.
    EXPECT_THROW(host.pollKey(), ScriptUsedUp);
}

// Codes 1 and 0 come out of `Platform` as an empty text, the same answer as for no key. The
// elapsed time of 0 at the end shows that they were taken from the script and not counted as empty
// polls.
TEST(ScriptedHost, UnreportedExtendedKeyIsTakenWithoutATextOrATick) {
    Script script = parseScript("0 key ext 1\n0 key ext 0x48\n0 key ext 0\n0 key A\n");
    ScriptedHost host(script);
    Platform platform(host);
    EXPECT_EQ(platform.pollKey(), "");  // Alt+Esc
    EXPECT_EQ(platform.pollKey(), extendedKey(scan::kUp));
    EXPECT_EQ(platform.pollKey(), "");
    EXPECT_EQ(platform.pollKey(), "A");
    EXPECT_EQ(host.elapsedHundredths(), 0);
}

// The key and the snapshot are both due at 1.00, and the key goes first. The snapshot waits until
// a poll finds no key left for that time, so it shows the screen after the program has dealt with
// the key.
TEST(ScriptedHost, SnapshotIsTakenByTheFirstEmptyPollAtItsTime) {
    Script script = parseScript("1 key A\n1 snapshot s.png\n");
    ScriptedHost host(script);
    Screen screen;
    screen.enterGraphicsMode();
    host.openDisplay(screen);
    // No elapsed time is negative, so -1 means that no snapshot was taken yet.
    std::int64_t takenAt = -1;
    host.onSnapshot([&](const ScriptedSnapshot&, const Screen&) { takenAt = host.elapsedHundredths(); });
    while (host.pollKey() != "A") {
    }
    EXPECT_EQ(takenAt, -1);
    // This one poll does both: it takes the snapshot that is due, then finds the script used up
    // and throws.
    EXPECT_THROW(host.pollKey(), ScriptUsedUp);
    EXPECT_EQ(takenAt, 100);
}

}  // namespace
}  // namespace glow
