/*
 * Checks where screen pictures are saved, what they are called and what they hold. The first two
 * tests work on text and times alone; SavedPictures writes PNG files to a folder of its own and
 * reads them back to compare them with the screen.
 */
#include "platform/hosts/desktop/screen_pictures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/hosts/desktop/indexed_png.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

TEST(PicturesFolderInUserDirs, ReadsTheXdgEntry) {
    const fs::path home = "/home/ada";
    EXPECT_EQ(picturesFolderInUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home),
              fs::path("/home/ada/Bilder"));
    // Spaces before the entry and a missing newline at the end are both accepted, and an absolute
    // path without $HOME is taken as it is.
    EXPECT_EQ(picturesFolderInUserDirs(
                  "# comment\nXDG_MUSIC_DIR=\"$HOME/M\"\n  XDG_PICTURES_DIR=\"/srv/pics\"", home),
              fs::path("/srv/pics"));
    EXPECT_EQ(picturesFolderInUserDirs("XDG_PICTURES_DIR=\"$HOME\"", home), home);
    EXPECT_EQ(picturesFolderInUserDirs("XDG_PICTURES_DIR=\"relative\"", home), std::nullopt);
    EXPECT_EQ(picturesFolderInUserDirs("# XDG_PICTURES_DIR=\"/x\"\nXDG_DESKTOP_DIR=\"$HOME/D\"", home),
              std::nullopt);
}

TEST(PictureFileName, CarriesTheLocalTimeAndACountForRepeats) {
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so month 2 is March and comes out as 03.
    time.tm_year = 2026 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 4;
    time.tm_hour = 5;
    time.tm_min = 6;
    time.tm_sec = 7;
    EXPECT_EQ(pictureFileName(time), "glowmarquint-20260304-050607.png");
    EXPECT_EQ(pictureFileName(time, 2), "glowmarquint-20260304-050607-2.png");
}

class SavedPictures : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs at the same time apart; the folder is emptied first
        // because an id can come round again after a run that was cut off.
        folder = fs::temp_directory_path() / ("glow-pictures-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        screen.enterGraphicsMode();
        screen.setTextColour(143);
        screen.printLine("Hi");
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
    Screen screen;
    std::tm time{};
};

TEST_F(SavedPictures, HoldTheScreenAndNeverReplaceAFile) {
    const fs::path first = saveScreenPicture(screen, folder, time);
    screen.printLine("again");
    // The same time would give the same name, so the count has to tell the two files apart.
    const fs::path second = saveScreenPicture(screen, folder, time);
    EXPECT_EQ(first.filename(), pictureFileName(time, 1));
    EXPECT_EQ(second.filename(), pictureFileName(time, 2));

    const IndexedImage picture = readIndexedPng(second.string());
    ASSERT_EQ(picture.pixels.size(), screen.pixels().size());
    EXPECT_TRUE(std::equal(picture.pixels.begin(), picture.pixels.end(), screen.pixels().begin()));
    ASSERT_EQ(picture.palette.size(), 256u);
    EXPECT_EQ(picture.palette[143],
              (std::array<std::uint8_t, 3>{widenLevel(17), widenLevel(28), widenLevel(14)}));
    // The first file still shows the screen before "again".
    EXPECT_NE(readIndexedPng(first.string()).pixels, picture.pixels);
}

TEST_F(SavedPictures, AMissingFolderFails) {
    // The folder is not created for the caller: a missing one is an error.
    EXPECT_THROW(saveScreenPicture(screen, folder / "missing", time), PngError);
}

}  // namespace
}  // namespace glow
