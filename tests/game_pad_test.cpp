// The legend's pad table against the places that show it: the page's
// on-screen pad and the manual page.

#include "platform/keyboard/game_pad.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace glow {
namespace {

// Takes a path relative to the source tree. A file that cannot be read is reported but gives an
// empty text, so the calling test goes on and fails its own comparison as well.
std::string sourceFile(const std::string& path) {
    std::ifstream in(std::string(GLOW_SOURCE_DIR) + "/" + path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PadLegend, TheOnScreenPadHasTheTablesButtonsButY) {
    // Y presses F1, which matches no command: the on-screen pad leaves it out.
    std::set<int> expected;
    // The page writes each button as the number of its PadButton value, so the table's values are
    // compared as plain integers.
    for (const PadLegendRow& row : kPadLegend) {
        if (row.button != PadButton::y) expected.insert(static_cast<int>(row.button));
    }
    const std::string page = sourceFile("platform/hosts/web/page.html");
    std::set<int> onScreen;
    // The raw string needs its own delimiter, since the pattern contains a parenthesis followed by
    // a quote, which would end a plain one.
    const std::regex button(R"re(data-button="(\d+)")re");
    for (auto match = std::sregex_iterator(page.begin(), page.end(), button); match != std::sregex_iterator();
         ++match)
        onScreen.insert(std::stoi((*match)[1]));
    EXPECT_EQ(onScreen, expected);
}

// A screen reader says the pad button's name: its label and what it does.
TEST(PadLegend, TheOnScreenPadsButtonsAreNamedForWhatTheyDo) {
    const std::string page = sourceFile("platform/hosts/web/page.html");
    // The two attributes must stand side by side in this order. The second group is what follows
    // the label's colon and space.
    const std::regex button(R"re(data-button="(\d+)" aria-label="[^":]+: ([^"]+)")re");
    std::size_t named = 0;
    for (auto match = std::sregex_iterator(page.begin(), page.end(), button); match != std::sregex_iterator();
         ++match) {
        const int index = std::stoi((*match)[1]);
        for (const PadLegendRow& row : kPadLegend) {
            if (static_cast<int>(row.button) != index) continue;
            EXPECT_EQ((*match)[2].str(), row.action) << "button " << index;
            ++named;
        }
    }
    // A button without such a name, or with a number the table lacks, is not counted and shows up
    // here.
    EXPECT_EQ(named, kPadLegend.size() - 1) << "every button but Y's is named for what it does";
}

TEST(PadLegend, TheManualPageListsEachControlWithItsKey) {
    const std::string page = sourceFile("packaging/glowmarquint.6");
    const std::string heading = "A game controller presses these keys:\n";
    const std::size_t start = page.find(heading);
    ASSERT_NE(start, std::string::npos) << heading;
    std::string manual = page.substr(start, page.find("\n.RE\n", start) - start);
    // The manual's source writes a minus as a backslash and a hyphen; the table has the bare
    // hyphen.
    manual = std::regex_replace(manual, std::regex(R"(\\-)"), "-");
    std::size_t rows = 0;
    // One entry is the .TP request, with or without its width, then a line for the control and a
    // line for the key.
    const std::regex entry(R"(\.TP(?: 16)?\n([^\n]+)\n([^\n]+)\n)");
    for (auto match = std::sregex_iterator(manual.begin(), manual.end(), entry);
         match != std::sregex_iterator(); ++match) {
        bool found = false;
        // Both texts must come from the same row, so a control listed with another control's key
        // is not found.
        for (const PadLegendRow& row : kPadLegend)
            found = found || (row.name == (*match)[1].str() && row.keyName == (*match)[2].str());
        EXPECT_TRUE(found) << "not in the table: " << (*match)[1] << " -> " << (*match)[2];
        rows += found ? 1 : 0;
    }
    EXPECT_EQ(rows, kPadLegend.size()) << "the manual page lists every control once";
}

}  // namespace
}  // namespace glow
