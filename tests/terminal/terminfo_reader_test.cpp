// Reading compiled terminfo entries: entries of the test's own compiled with
// tic, the search order, broken files, and the system's entries as ncurses'
// own infocmp reads them.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/hosts/terminal/terminfo_reader.h"
#include "tests/posix/temporary_folder.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

// What a shell command prints, and whether it succeeded.
bool runCommand(const std::string& command, std::string& output) {
    // Callers reuse one string for several commands, so the text of the previous one must go, even
    // if popen then fails.
    output.clear();
    // The deleter closes the stream if appending to `output` throws. It does not run for a null
    // pointer, so a failed popen can simply return.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return false;
    std::array<char, 4096> buffer{};
    std::size_t count = 0;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        output.append(buffer.data(), count);
    // release() gives up ownership first, so that the stream is closed once and the exit status,
    // which the deleter would discard, can be read. The loop above has already read to the end, so
    // the command is not cut off while still writing.
    return pclose(pipe.release()) == 0;
}

// googletest builds a new fixture object for each test, so each one gets its own root_ and entries
// compiled by one test cannot be found by another.
class TerminfoFolders : public ::testing::Test {
protected:
    void SetUp() override {
        std::string output;
        // A skip in SetUp keeps the test's body from running, so the tests need no check of their
        // own.
        if (!runCommand("command -v tic >/dev/null", output)) GTEST_SKIP() << "no tic to compile entries";
    }

    // Compiles terminfo source into `folder` under the test's root.
    fs::path compile(const std::string& folder, const std::string& source) {
        fs::path target = root_.path() / folder;
        // Must come before the source is written: for "home/.terminfo" the source is
        // "home/.terminfo.src", and its parent "home" exists only once this call has made it.
        fs::create_directories(target);
        const fs::path file = root_.path() / (folder + ".src");
        // The stream is a temporary that closes at the end of this statement, so the whole source
        // is on disk before tic reads it.
        std::ofstream(file) << source;
        std::string output;
        // Without -x tic would not keep extended capabilities such as RGB and Tc, on which the
        // tests for direct colour depend. A failure is recorded but does not stop the test, and
        // the path is returned all the same.
        if (!runCommand("tic -x -o " + target.string() + " " + file.string() + " 2>&1", output))
            ADD_FAILURE() << "tic failed: " << output;
        return target;
    }

    TemporaryFolder root_;
};

// The derived entries take cup and the rest from glow-plain through `use=`, and what stands before
// `use=` takes precedence. So glow-wide has 0x1000000 (16777216) colours instead of 256, too many
// for a 16-bit number, which makes tic write the format with 32-bit numbers.
constexpr const char* kEntries =
    "glow-plain|places the cursor,\n\tcols#80, lines#24, colors#256, cup=\\E[%i%p1%d;%p2%dH,\n"
    "glow-rgb|24-bit colour as a flag,\n\tRGB, use=glow-plain,\n"
    "glow-rgb-number|as a number,\n\tRGB#8, use=glow-plain,\n"
    "glow-rgb-string|as a string,\n\tRGB=8/8/8, use=glow-plain,\n"
    "glow-tc|as tmux says it,\n\tTc, use=glow-plain,\n"
    "glow-other-extensions|other extended capabilities only,\n\tXT, Ss=\\E[%p1%d q, use=glow-plain,\n"
    "glow-wide|numbers of 32 bits,\n\tcolors#0x1000000, RGB, use=glow-plain,\n"
    "glow-printer|no cursor addressing,\n\tcols#80, bel=^G,\n";

TEST_F(TerminfoFolders, TraitsOfEntries) {
    const fs::path folder = compile("own", kEntries);
    struct Case {
        const char* term;
        bool positionsCursor, directColour;
    };
    const Case cases[] = {
        {"glow-plain", true, false},     {"glow-rgb", true, true},
        {"glow-rgb-number", true, true}, {"glow-rgb-string", true, true},
        {"glow-tc", true, true},         {"glow-other-extensions", true, false},
        {"glow-wide", true, true},       {"glow-printer", false, false},
    };
    // The places are TERMINFO, the home folder and TERMINFO_DIRS, in that order; the empty ones
    // contribute nothing.
    const TerminfoPlaces places{folder.string(), "", ""};
    for (const Case& c : cases) {
        const TerminfoTraits traits = terminfoTraitsOf(c.term, places);
        EXPECT_TRUE(traits.known) << c.term;
        EXPECT_EQ(traits.positionsCursor, c.positionsCursor) << c.term;
        EXPECT_EQ(traits.directColour, c.directColour) << c.term;
    }
    EXPECT_FALSE(terminfoTraitsOf("glow-no-such-terminal", places).known);
    // The name is chosen so that joining folder, first letter and name would reach a real file:
    // own/./../own/g/glow-plain is the entry compiled above. Only a check of the name itself makes
    // this fail.
    EXPECT_FALSE(terminfoTraitsOf("../own/g/glow-plain", places).known) << "no paths in TERM";
    EXPECT_FALSE(terminfoTraitsOf("", places).known);
}

TEST_F(TerminfoFolders, TheFirstPlaceThatHasTheEntryWins) {
    // This version of glow-where lacks RGB and the one at home has it, so directColour tells which
    // of the two was read.
    const fs::path terminfo = compile("terminfo", "glow-where|TERMINFO,\n\tcup=\\E[%i%p1%d;%p2%dH,\n");
    const fs::path home = root_.path() / "home";
    compile("home/.terminfo",
            "glow-where|the home folder,\n\tRGB, cup=\\E[%i%p1%d;%p2%dH,\n"
            "glow-home|only at home,\n\tRGB, cup=\\E[%i%p1%d;%p2%dH,\n");
    const fs::path listed = compile("listed", "glow-listed|TERMINFO_DIRS,\n\tTc, cup=\\E[%i%p1%d;%p2%dH,\n");
    // The missing folder at the head of the list shows that the search goes on past it.
    const TerminfoPlaces places{terminfo.string(), home.string(), "/nonexistent:" + listed.string()};
    EXPECT_FALSE(terminfoTraitsOf("glow-where", places).directColour) << "TERMINFO first";
    EXPECT_TRUE(terminfoTraitsOf("glow-home", places).directColour) << "then ~/.terminfo";
    EXPECT_TRUE(terminfoTraitsOf("glow-listed", places).directColour) << "then TERMINFO_DIRS";
    EXPECT_TRUE(terminfoTraitsOf("xterm", places).known) << "then the system's folders";

    // A file system that ignores case keeps entries under the hexadecimal
    // code of their first letter.
    fs::create_directories(root_.path() / "hex" / "67");
    // The letter 'g' is 0x67. This root has no "g" folder, so the entry can be found only by way
    // of the code.
    fs::copy_file(terminfo / "g" / "glow-where", root_.path() / "hex" / "67" / "glow-where");
    EXPECT_TRUE(terminfoTraitsOf("glow-where", {(root_.path() / "hex").string(), "", ""}).positionsCursor);
}

TEST_F(TerminfoFolders, ABrokenEntryIsNone) {
    const fs::path folder = compile("own", kEntries);
    // One entry of each number format, 16-bit and 32-bit, because the width of the numbers moves
    // everything behind them.
    for (const char* term : {"glow-rgb", "glow-wide"}) {
        std::ifstream file(folder / "g" / term, std::ios::binary);
        const std::string entry((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Shows that the uncut entry is readable; otherwise the checks on the cut ones would pass
        // without proving anything.
        ASSERT_TRUE(terminfoTraitsOfEntry(entry).has_value());
        // Cut anywhere: never read past the end (the sanitizers watch), and
        // an extended part cut short says nothing.
        for (std::size_t size = 0; size < entry.size(); ++size) {
            // A cut entry may still give traits, since the standard part comes before the extended
            // one, but never direct colour, which is stated in the extended part.
            const auto traits = terminfoTraitsOfEntry(std::string_view(entry).substr(0, size));
            EXPECT_TRUE(!traits || !traits->directColour) << term << " cut to " << size;
        }
        std::string wrongMagic = entry;
        // The first byte is the low half of the magic number, 0x1a or 0x1e in the two formats, so
        // 'x' (0x78) fits neither.
        wrongMagic[0] = 'x';
        EXPECT_FALSE(terminfoTraitsOfEntry(wrongMagic).has_value());
    }
}

// The system's own entries, as ncurses reads them.
TEST(TerminfoReader, SystemEntriesAsInfocmpReadsThem) {
    std::string output;
    if (!runCommand("command -v infocmp >/dev/null", output)) GTEST_SKIP() << "no infocmp";
    int compared = 0;
    for (const char* term :
         {"xterm", "xterm-256color", "xterm-direct", "screen", "screen-256color", "tmux-256color",
          "tmux-direct", "linux", "vt100", "rxvt-unicode-256color", "xterm-kitty", "dumb"}) {
        // -1 prints one capability to a line, each after a tab, which the searches below rely on;
        // -x adds the extended ones. Where infocmp finds no entry, the reader must find none
        // either.
        if (!runCommand(std::string("infocmp -x -1 ") + term + " 2>/dev/null", output)) {
            EXPECT_FALSE(terminfoTraitsOf(term, {}).known) << term;
            continue;
        }
        const bool cup = output.find("\tcup=") != std::string::npos;
        // RGB may be a flag, a number or a string, hence the three endings.
        const bool direct =
            output.find("\tRGB,") != std::string::npos || output.find("\tRGB#") != std::string::npos ||
            output.find("\tRGB=") != std::string::npos || output.find("\tTc,") != std::string::npos;
        const TerminfoTraits traits = terminfoTraitsOf(term, {});
        EXPECT_TRUE(traits.known) << term;
        EXPECT_EQ(traits.positionsCursor, cup) << term;
        EXPECT_EQ(traits.directColour, direct) << term;
        ++compared;
    }
    // If no entry existed on either side, each round would pass without comparing anything.
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace glow
