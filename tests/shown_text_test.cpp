#include "platform/text/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace glow {
namespace {

// A name shows as it is only where it prints as it reads; else whole, in
// quotes, with every byte that could act on a terminal as \xHH.
TEST(ShownText, ANameThatCouldActOnATerminalIsEscaped) {
    const struct {
        const char* what;
        std::string name;
        std::string shown;
        std::string shownInAscii;
    } cases[] = {
        {"plain", "/home/ann/art.png", "/home/ann/art.png", "/home/ann/art.png"},
        {"UTF-8 beyond ASCII", "caf\xc3\xa9.png", "caf\xc3\xa9.png", "'caf\\xc3\\xa9.png'"},
        {"escape sequences", "x\x1b[2J\x1b[41mPWNED.png", "'x\\x1b[2J\\x1b[41mPWNED.png'",
         "'x\\x1b[2J\\x1b[41mPWNED.png'"},
        {"a line end", "a\nb", "'a\\x0ab'", "'a\\x0ab'"},
        {"DEL", "a\x7f", "'a\\x7f'", "'a\\x7f'"},
        {"a C1 control as UTF-8",
         "a\xc2\x9b"
         "2J",
         "'a\\xc2\\x9b2J'", "'a\\xc2\\x9b2J'"},
        {"no UTF-8", "a\xff\x9b", "'a\\xff\\x9b'", "'a\\xff\\x9b'"},
        {"cut short", "a\xe2\x94", "'a\\xe2\\x94'", "'a\\xe2\\x94'"},
        {"a backslash beside an escape", "a\\b\x1b", R"('a\\b\x1b')", R"('a\\b\x1b')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shownName(c.name), c.shown);
        EXPECT_EQ(shownName(c.name, ShownCharacters::ascii), c.shownInAscii);
    }
    EXPECT_EQ(quotedName("two words"), "'two words'");
    EXPECT_EQ(quotedName("x\x1b"), "'x\\x1b'");
    EXPECT_EQ(quotedWord(std::string(40, 'w')), "'" + std::string(32, 'w') + "...'");
}

}  // namespace
}  // namespace glow
