// What the host takes from terminfo entries, as libtinfo reads them: entries
// of the test's own compiled with tic, found through TERMINFO.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/hosts/terminal/terminfo.h"
#include "tests/posix/temporary_folder.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

// Unlike the extended flags, the colour count is a standard number: the entries that use
// glow-plain inherit its 256, while glow-mono and glow-printer give none.
constexpr const char* kEntries =
    "glow-plain|places the cursor,\n\tcols#80, lines#24, colors#256, cup=\\E[%i%p1%d;%p2%dH,\n"
    "glow-rgb|24-bit colour as a flag,\n\tRGB, use=glow-plain,\n"
    "glow-rgb-number|as a number,\n\tRGB#8, use=glow-plain,\n"
    "glow-rgb-string|as a string,\n\tRGB=8/8/8, use=glow-plain,\n"
    "glow-tc|as tmux says it,\n\tTc, use=glow-plain,\n"
    "glow-sixteen|16 colours,\n\tcolors#16, cup=\\E[%i%p1%d;%p2%dH,\n"
    "glow-eight|8 colours,\n\tcolors#8, cup=\\E[%i%p1%d;%p2%dH,\n"
    "glow-mono|no colours,\n\tcup=\\E[%i%p1%d;%p2%dH,\n"
    "glow-printer|no cursor addressing,\n\tcols#80, bel=^G,\n";

TEST(Terminfo, TheTraitsOfAnEntry) {
    if (std::system("command -v tic >/dev/null") != 0) GTEST_SKIP() << "no tic to compile entries";
    const TemporaryFolder root;
    const fs::path source = root.path() / "entries.src";
    // The temporary stream closes here, so tic finds the complete source.
    std::ofstream(source) << kEntries;
    const fs::path folder = root.path() / "terminfo";
    const std::string compile = "tic -x -o " + folder.string() + " " + source.string() + " 2>&1";
    ASSERT_EQ(std::system(compile.c_str()), 0);
    // This terminfoTraitsOf takes no places to search, so the folder has to be in the environment
    // before the first lookup.
    ASSERT_EQ(setenv("TERMINFO", folder.c_str(), 1), 0);

    struct Case {
        const char* term;
        bool positionsCursor, directColour;
        int colours;
    };
    // An entry that names no colours reports -1, not 0, and is still known; glow-mono shows that
    // this does not depend on cursor addressing.
    const Case cases[] = {
        {"glow-plain", true, false, 256},     {"glow-rgb", true, true, 256},
        {"glow-rgb-number", true, true, 256}, {"glow-rgb-string", true, true, 256},
        {"glow-tc", true, true, 256},         {"glow-sixteen", true, false, 16},
        {"glow-eight", true, false, 8},       {"glow-mono", true, false, -1},
        {"glow-printer", false, false, -1},
    };
    for (const Case& c : cases) {
        const TerminfoTraits traits = terminfoTraitsOf(c.term);
        EXPECT_TRUE(traits.known) << c.term;
        EXPECT_EQ(traits.positionsCursor, c.positionsCursor) << c.term;
        EXPECT_EQ(traits.directColour, c.directColour) << c.term;
        EXPECT_EQ(traits.colours, c.colours) << c.term;
    }
    EXPECT_FALSE(terminfoTraitsOf("glow-no-such-terminal").known);
    // With TERMINFO set to this folder, terminfo/./../terminfo/g/glow-plain is an existing file,
    // so the lookup fails because of the name and not for want of an entry. The next line tries
    // the same file by its absolute path.
    EXPECT_FALSE(terminfoTraitsOf("../terminfo/g/glow-plain").known) << "no paths in TERM";
    EXPECT_FALSE(terminfoTraitsOf((folder / "g" / "glow-plain").string()).known) << "no paths in TERM";
    EXPECT_FALSE(terminfoTraitsOf("").known);
    // Ends the use of the test's own folder, so the lookups below read the system's entries and
    // later tests are not affected. The checks above do not stop the test on failure, so this line
    // is still reached.
    unsetenv("TERMINFO");
    // Debian's essential ncurses-base has these.
    EXPECT_EQ(terminfoTraitsOf("xterm").colours, 8);
    // Here "dumb" is judged by its entry, which has no cup, and not by its name.
    EXPECT_FALSE(terminfoTraitsOf("dumb").positionsCursor);
}

}  // namespace
}  // namespace glow
