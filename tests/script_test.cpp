#include <gtest/gtest.h>

#include <string>

#include "platform/hosts/scripted/script.h"
#include "platform/hosts/scripted/scripted_host.h"
#include "platform/platform.h"

namespace glow {
namespace {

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
        "1.2 key F12 # trailing comment\n");
    EXPECT_EQ(script.startOfDayHundredths, ((23 * 60 + 59) * 60 + 58) * 100 + 50);
    ASSERT_EQ(script.keys.size(), 9u);
    EXPECT_EQ(script.keys[0].atHundredths, 40);
    EXPECT_EQ(script.keys[0].text, characterKey(13));
    EXPECT_EQ(script.keys[1].text, "R");
    EXPECT_EQ(script.keys[2].text, "r");
    EXPECT_EQ(script.keys[2].atHundredths, 113);
    EXPECT_EQ(script.keys[3].text, extendedKey(0x6b));
    EXPECT_EQ(script.keys[3].atHundredths, 120);
    EXPECT_EQ(script.keys[4].text, characterKey(0xe4));
    EXPECT_EQ(script.keys[5].text, extendedKey(0x3b));
    EXPECT_EQ(script.keys[6].text, characterKey(3));
    EXPECT_EQ(script.keys[7].text, "#");
    EXPECT_EQ(script.keys[8].text, extendedKey(0x86));
    ASSERT_EQ(script.snapshots.size(), 1u);
    EXPECT_EQ(script.snapshots[0].atHundredths, 100);
    EXPECT_EQ(script.snapshots[0].file, "title.png");
    EXPECT_EQ(script.snapshots[0].line, 5);
}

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

TEST(Script, MalformedLinesNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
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
        {"1 press A", 1, "unknown command 'press', expected key or snapshot"},
        {"1", 1, "missing command after the time"},
        {"1 key", 1, "missing key token"},
        {"1 key A B", 1, "unexpected 'B' after the key"},
        {"1 key byte 0", 1, "bad number '0' for byte, expected 1..255"},
        {"1 key byte 256", 1, "bad number '256' for byte, expected 1..255"},
        {"1 key ext 0x1ff", 1, "bad number '0x1ff' for ext, expected 0..255"},
        {"1 key ext", 1, "missing number after ext"},
        {"1 snapshot", 1, "missing snapshot file"},
        {"1 snapshot a.png b.png", 1, "unexpected 'b.png' after the file name"},
        {"99999999 key A", 1, "time '99999999' is too far ahead"},
    };
    for (const Case& c : cases) {
        try {
            (void)parseScript(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.line(), c.line) << c.text;
            EXPECT_STREQ(error.what(), c.message) << c.text;
        }
    }
}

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
    EXPECT_THROW(host.pollKey(), ScriptUsedUp);
}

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

TEST(ScriptedHost, SnapshotIsTakenByTheFirstEmptyPollAtItsTime) {
    Script script = parseScript("1 key A\n1 snapshot s.png\n");
    ScriptedHost host(script);
    Screen screen;
    screen.enterGraphicsMode();
    host.openDisplay(screen);
    std::int64_t takenAt = -1;
    host.onSnapshot([&](const ScriptedSnapshot&, const Screen&) { takenAt = host.elapsedHundredths(); });
    while (host.pollKey() != "A") {
    }
    EXPECT_EQ(takenAt, -1);
    EXPECT_THROW(host.pollKey(), ScriptUsedUp);
    EXPECT_EQ(takenAt, 100);
}

}  // namespace
}  // namespace glow
