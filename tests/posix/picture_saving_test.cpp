/*
 * Checks how a screen becomes a picture file: the name it gets, when a save writes nothing new,
 * and what a notice says when no file can be made. The fixture shares a temporary folder, a drawn
 * screen and a clock that stands still, and hands the folder and the clock to the saver as
 * functions. Most checks save, then read the file back and compare it with the screen or board it
 * came from. A saver remembers what it last saved, so the order of saves within a test matters.
 */
#include "platform/hosts/posix/picture_saving.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "platform/boards/kept_time.h"
#include "platform/hosts/posix/board_file.h"
#include "platform/hosts/posix/indexed_png.h"
#include "tests/posix/temporary_folder.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

TEST(PictureFileName, CarriesTheLocalTimeAndACountForRepeats) {
    // The year counts from 1900 and the month from 0, so tm_mon 2 comes out as 03.
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 4;
    time.tm_hour = 5;
    time.tm_min = 6;
    time.tm_sec = 7;
    EXPECT_EQ(pictureFileName(time), "glowmarquint-20260304-050607.png");
    // The date and time fields are padded with zeros, the count is not: 2 gives "-2".
    EXPECT_EQ(pictureFileName(time, 2), "glowmarquint-20260304-050607-2.png");
    EXPECT_EQ(pictureFileName(time, 1234), "glowmarquint-20260304-050607-1234.png");
}

TEST(KeptTimeText, GivesTheDayTheMonthsNameAndTheTime) {
    const char* zone = getenv("TZ");
    // Copied because setenv may overwrite the text that getenv points to. Later the pointer serves
    // only to tell an unset TZ from an empty one.
    const std::string saved = zone != nullptr ? zone : "";
    setenv("TZ", "UTC", 1);
    // The C library takes up a changed TZ here; the same call is needed again after TZ is put
    // back, or later tests would run in UTC.
    tzset();
    // Within the year of the time asked about.
    EXPECT_EQ(keptTimeText(1798295520, 1798295520), "26 Dec 14:32");  // 2026-12-26 14:32 UTC
    EXPECT_EQ(keptTimeText(1767229500, 1798295520), "1 Jan 01:05");   // 2026-01-01 01:05 UTC
    if (zone != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

class PictureSaving : public ::testing::Test {
protected:
    void SetUp() override {
        screen.enterGraphicsMode();
        screen.setTextColour(143);
        screen.printLine("Hi");
    }

    PictureSaver saverInto(const fs::path& into) {
        // The folder is captured by value because the saver outlives this call's parameter. The
        // time is read through the fixture at each call.
        return PictureSaver({[into] { return into; }, [this] { return time; }});
    }

    std::vector<fs::path> savedFiles() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            files.push_back(entry.path());
        return files;
    }

    // A failed ASSERT leaves only this helper, and the calling test runs on.
    void expectHolds(const fs::path& file, const Screen& shown) {
        const IndexedImage picture = readIndexedPng(file.string());
        // The sizes must match first: std::equal below is given no end for the screen's pixels and
        // would read past them.
        ASSERT_EQ(picture.pixels.size(), shown.pixels().size()) << file;
        EXPECT_TRUE(std::equal(picture.pixels.begin(), picture.pixels.end(), shown.pixels().begin())) << file;
        ASSERT_EQ(picture.palette.size(), 256u);
        EXPECT_EQ(picture.palette[143],
                  (std::array<std::uint8_t, 3>{widenLevel(17), widenLevel(28), widenLevel(14)}));
    }

    TemporaryFolder folder;
    Screen screen;
    std::tm time{};
};

// Many pictures in one second (here the clock stands still): each gets a name
// of its own, a file already there is skipped and kept, and each file holds
// the screen it was saved from.
TEST_F(PictureSaving, NamesStayUniqueForAnyNumberOfPicturesASecondAndNeverReplaceAFile) {
    // Takes count 3 before any save. The first two pictures get counts 1 and 2, the third skips to
    // 4, and so the 250th ends at 251, which is kPictures + 1.
    std::ofstream(folder.path() / pictureFileName(time, 3)) << "the user's own file";
    PictureSaver saver = saverInto(folder.path());
    constexpr int kPictures = 250;
    std::set<fs::path> names;
    Screen first;
    for (int i = 0; i < kPictures; ++i) {
        // Each round must change the pixels, or the saver would answer alreadySaved and write no
        // file.
        screen.printLine(std::to_string(i));
        const SaveResult result = saver.save(screen);
        ASSERT_EQ(result.outcome, SaveResult::Outcome::saved) << i << ": " << result.notice().text();
        EXPECT_TRUE(result.path.is_absolute());
        names.insert(result.path);
        if (i == 0) first = screen;
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kPictures));
    EXPECT_EQ(names.count(folder.path() / pictureFileName(time, 3)), 0u);
    std::ifstream kept(folder.path() / pictureFileName(time, 3));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own file");
    EXPECT_EQ(savedFiles().size(), static_cast<std::size_t>(kPictures) + 1) << "a part file was left";
    expectHolds(folder.path() / pictureFileName(time, 1), first);
    expectHolds(folder.path() / pictureFileName(time, kPictures + 1), screen);

    // Another saver (a second editor) in the same second skips every name taken.
    screen.printLine("other");
    // This saver remembers no earlier save, so it can learn only from the folder that 1 to 251 are
    // taken; it ends at 252.
    const SaveResult other = saverInto(folder.path()).save(screen);
    EXPECT_EQ(other.path, folder.path() / pictureFileName(time, kPictures + 2)) << other.notice().text();
}

TEST_F(PictureSaving, APressOnAnUnchangedScreenIsAlreadySaved) {
    PictureSaver saver = saverInto(folder.path());
    const SaveResult first = saver.save(screen);
    ASSERT_EQ(first.outcome, SaveResult::Outcome::saved) << first.notice().text();
    EXPECT_EQ(first.notice().text(), "Saved " + first.path.string());
    for (int press = 0; press < 100; ++press) {
        const SaveResult again = saver.save(screen);
        ASSERT_EQ(again.outcome, SaveResult::Outcome::alreadySaved) << again.notice().text();
        EXPECT_EQ(again.path, first.path);
    }
    // Drawn on and back (a blink on and off): the same pixels, still saved.
    PixelBlock block(8 * 8 + 4);
    screen.captureBlock(0, 0, 7, 7, block);
    // Applying the same block twice with xor restores each pixel, since a ^ b ^ b is a.
    screen.xorBlock(0, 0, block);
    screen.xorBlock(0, 0, block);
    EXPECT_EQ(saver.save(screen).outcome, SaveResult::Outcome::alreadySaved);
    // A copy of the screen shows the same picture too.
    const Screen copy = screen;
    EXPECT_EQ(saver.save(copy).outcome, SaveResult::Outcome::alreadySaved);
    EXPECT_EQ(savedFiles().size(), 1u);

    // The user removed the file: it is saved again.
    fs::remove(first.path);
    // The pixels are unchanged here, so remembering them is not enough: the saver must also notice
    // that its file is gone.
    const SaveResult anew = saver.save(screen);
    EXPECT_EQ(anew.outcome, SaveResult::Outcome::saved) << anew.notice().text();
    EXPECT_EQ(savedFiles().size(), 1u);

    screen.printLine("changed");
    const SaveResult changed = saver.save(screen);
    EXPECT_EQ(changed.outcome, SaveResult::Outcome::saved) << changed.notice().text();
    EXPECT_NE(changed.path, anew.path);
    expectHolds(changed.path, screen);
}

// With the board's values the picture opens as that board; the same screen
// with another board (glyph 255 shows as 32 does) is a new picture.
TEST_F(PictureSaving, PicturesCarryTheBoardTheyAreGiven) {
    PictureSaver saver = saverInto(folder.path());
    Board board;
    board.at(1, 1) = {'H', 143};
    const SaveResult first = saver.save(screen, board);
    ASSERT_EQ(first.outcome, SaveResult::Outcome::saved) << first.notice().text();
    EXPECT_EQ(readBoardFile(first.path).board, board);
    EXPECT_EQ(saver.save(screen, board).outcome, SaveResult::Outcome::alreadySaved);
    // Only the board changes and the screen is not drawn again, so comparing pixels alone would
    // wrongly give alreadySaved.
    board.at(5, 5) = {255, 15};
    const SaveResult other = saver.save(screen, board);
    ASSERT_EQ(other.outcome, SaveResult::Outcome::saved) << other.notice().text();
    EXPECT_EQ(readBoardFile(other.path).board, board);
    expectHolds(other.path, screen);
}

TEST_F(PictureSaving, APictureThatCannotBeSavedSaysWhyAndLaterPressesTryAgain) {
    const fs::path missing = folder.path() / "missing";
    PictureSaver saver = saverInto(missing);
    const SaveResult result = saver.save(screen);
    EXPECT_EQ(result.outcome, SaveResult::Outcome::notSaved);
    EXPECT_EQ(result.notice().text(),
              "Picture not saved: cannot create files in " + missing.string() + " (no such folder)");
    // A failed save must not be remembered as done: the same screen gives notSaved again, not
    // alreadySaved.
    EXPECT_EQ(saver.save(screen).outcome, SaveResult::Outcome::notSaved);
    // A folder that is there but makes no files (root is told "no such file").
    EXPECT_EQ(saverInto("/proc/sys").save(screen).notice().text(),
              std::string("Picture not saved: cannot create files in /proc/sys") +
                  (geteuid() == 0 ? "" : " (permission denied)"));
    fs::create_directory(missing);
    const SaveResult later = saver.save(screen);
    EXPECT_EQ(later.outcome, SaveResult::Outcome::saved) << later.notice().text();
    EXPECT_TRUE(fs::exists(later.path));
}

// Run in a child of its own, which may lose its current folder.
TEST_F(PictureSaving, WithNoFolderLeftTheNoticeSaysWhatIsMissing) {
    const fs::path home = folder.path() / "home";
    const fs::path started = folder.path() / "started";
    fs::create_directories(home);
    fs::create_directories(started);
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(results[0]);
        // With these unset and HOME pointing at an empty folder, the settings of whoever runs the
        // test cannot supply a pictures folder.
        unsetenv("XDG_PICTURES_DIR");
        unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", home.c_str(), 1);
        std::string text = "cannot leave the folder";
        // The child stands in the folder while removing it, which leaves it without a usable
        // current folder. If either step fails, the text set above reaches the parent and fails
        // the comparison.
        if (chdir(started.c_str()) == 0 && rmdir(started.c_str()) == 0)
            text = PictureSaver().save(screen).notice().text();
        // _exit skips the destructors and the rest of the test run, which belong to the parent.
        _exit(write(results[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    // While the parent holds a write end open, read would never report the end and the loop below
    // would hang.
    close(results[1]);
    std::string text;
    char buffer[256];
    for (ssize_t count = 0; (count = read(results[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    close(results[0]);
    // Waiting comes after reading, so the child cannot block on a full pipe while the parent waits
    // for it.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(text, "Picture not saved: there is no pictures folder in " + home.string() +
                        " and the folder the program started in is gone");
}

}  // namespace
}  // namespace glow
