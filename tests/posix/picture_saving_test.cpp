#include "platform/hosts/posix/picture_saving.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "platform/hosts/posix/board_file.h"
#include "platform/hosts/posix/indexed_png.h"
#include "tests/posix/temporary_folder.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

TEST(PicturesFolderInUserDirs, ReadsTheXdgEntry) {
    const fs::path home = "/home/ada";
    EXPECT_EQ(picturesFolderInUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home),
              fs::path("/home/ada/Bilder"));
    EXPECT_EQ(picturesFolderInUserDirs(
                  "# comment\nXDG_MUSIC_DIR=\"$HOME/M\"\n  XDG_PICTURES_DIR=\"/srv/pics\"\r\n", home),
              fs::path("/srv/pics"));
    EXPECT_EQ(picturesFolderInUserDirs("XDG_PICTURES_DIR=\"$HOME\"", home), home);
    EXPECT_EQ(picturesFolderInUserDirs("XDG_PICTURES_DIR=\"relative\"", home), std::nullopt);
    EXPECT_EQ(picturesFolderInUserDirs("# XDG_PICTURES_DIR=\"/x\"\nXDG_DESKTOP_DIR=\"$HOME/D\"", home),
              std::nullopt);
}

// Each source in turn is missing or names no folder, and the next one counts.
TEST(PicturesFolder, TakesTheEnvironmentThenUserDirsThenPicturesThenTheCurrentFolder) {
    const TemporaryFolder root;
    const fs::path home = root.path() / "home";
    const fs::path fromVariable = root.path() / "variable";
    const fs::path fromUserDirs = home / "Bilder";
    const fs::path config = root.path() / "config";
    const fs::path current = root.path() / "current";
    for (const fs::path& folder :
         {fromVariable, fromUserDirs, home / "Pictures", home / ".config", config, current})
        fs::create_directories(folder);
    std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";

    PicturesFolderEnvironment environment{fromVariable.string() + "/", config.string(), home, current};
    EXPECT_EQ(picturesFolder(environment), fromVariable);
    environment.picturesDir = (root.path() / "missing").string();
    EXPECT_EQ(picturesFolder(environment), fromUserDirs);
    environment.picturesDir = "variable";  // relative: not taken
    EXPECT_EQ(picturesFolder(environment), fromUserDirs);
    environment.configHome.clear();  // then ~/.config, which has no user-dirs.dirs
    EXPECT_EQ(picturesFolder(environment), home / "Pictures");
    fs::remove(home / "Pictures");
    EXPECT_EQ(picturesFolder(environment), current);
    environment.home.clear();
    EXPECT_EQ(picturesFolder(environment), current);
}

TEST(PictureFileName, CarriesTheLocalTimeAndACountForRepeats) {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 4;
    time.tm_hour = 5;
    time.tm_min = 6;
    time.tm_sec = 7;
    EXPECT_EQ(pictureFileName(time), "glowmarquint-20260304-050607.png");
    EXPECT_EQ(pictureFileName(time, 2), "glowmarquint-20260304-050607-2.png");
    EXPECT_EQ(pictureFileName(time, 1234), "glowmarquint-20260304-050607-1234.png");
}

TEST(SaveNoticeText, SaysWhatHappenedAndFitsTheRoomGiven) {
    const SaveNotice saved{SaveNotice::Outcome::saved, "/home/u/Pictures/glowmarquint-20261220-101500.png",
                           ""};
    const SaveNotice again{SaveNotice::Outcome::alreadySaved, "/p/glowmarquint-20261220-101500-2.png", ""};
    const SaveNotice failed{SaveNotice::Outcome::notSaved, "", "the file system is read-only"};
    const struct {
        const SaveNotice& notice;
        std::size_t room;
        std::string text;
    } cases[] = {
        {saved, std::string::npos, "Saved /home/u/Pictures/glowmarquint-20261220-101500.png"},
        {saved, 51, "Saved .../Pictures/glowmarquint-20261220-101500.png"},
        {saved, 40, "Saved glowmarquint-20261220-101500.png"},
        {saved, 20, "Saved glowmarquin..."},
        {again, 80, "Already saved as /p/glowmarquint-20261220-101500-2.png"},
        {failed, 80, "Picture not saved: the file system is read-only"},
        {failed, 30, "Picture not saved: the file..."},
    };
    for (const auto& each : cases)
        EXPECT_EQ(each.notice.text(each.room), each.text) << "room " << each.room;
    // A path in UTF-8 is cut between characters, never inside one.
    const SaveNotice accented{SaveNotice::Outcome::saved, "/home/zoë/Bilder/é.png", ""};
    EXPECT_EQ(accented.text(15), "Saved .../é.png");
    EXPECT_EQ(accented.text(11), "Saved é.png");
    EXPECT_EQ(accented.text(10), "Saved é...");
}

class PictureSaving : public ::testing::Test {
protected:
    void SetUp() override {
        screen.enterGraphicsMode();
        screen.setTextColour(143);
        screen.printLine("Hi");
    }

    PictureSaver saverInto(const fs::path& into) {
        return PictureSaver({[into] { return into; }, [this] { return time; }});
    }

    std::vector<fs::path> savedFiles() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            files.push_back(entry.path());
        return files;
    }

    void expectHolds(const fs::path& file, const Screen& shown) {
        const IndexedImage picture = readIndexedPng(file.string());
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
    std::ofstream(folder.path() / pictureFileName(time, 3)) << "the user's own file";
    PictureSaver saver = saverInto(folder.path());
    constexpr int kPictures = 250;
    std::set<fs::path> names;
    Screen first;
    for (int i = 0; i < kPictures; ++i) {
        screen.printLine(std::to_string(i));
        const SaveNotice notice = saver.save(screen);
        ASSERT_EQ(notice.outcome, SaveNotice::Outcome::saved) << i << ": " << notice.text();
        EXPECT_TRUE(notice.path.is_absolute());
        names.insert(notice.path);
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
    const SaveNotice other = saverInto(folder.path()).save(screen);
    EXPECT_EQ(other.path, folder.path() / pictureFileName(time, kPictures + 2)) << other.text();
}

TEST_F(PictureSaving, APressOnAnUnchangedScreenIsAlreadySaved) {
    PictureSaver saver = saverInto(folder.path());
    const SaveNotice first = saver.save(screen);
    ASSERT_EQ(first.outcome, SaveNotice::Outcome::saved) << first.text();
    EXPECT_EQ(first.text(), "Saved " + first.path.string());
    for (int press = 0; press < 100; ++press) {
        const SaveNotice again = saver.save(screen);
        ASSERT_EQ(again.outcome, SaveNotice::Outcome::alreadySaved) << again.text();
        EXPECT_EQ(again.path, first.path);
    }
    // Drawn on and back (a blink on and off): the same pixels, still saved.
    PixelBlock block(8 * 8 + 4);
    screen.captureBlock(0, 0, 7, 7, block);
    screen.xorBlock(0, 0, block);
    screen.xorBlock(0, 0, block);
    EXPECT_EQ(saver.save(screen).outcome, SaveNotice::Outcome::alreadySaved);
    // A copy of the screen shows the same picture too.
    const Screen copy = screen;
    EXPECT_EQ(saver.save(copy).outcome, SaveNotice::Outcome::alreadySaved);
    EXPECT_EQ(savedFiles().size(), 1u);

    // The user removed the file: it is saved again.
    fs::remove(first.path);
    const SaveNotice anew = saver.save(screen);
    EXPECT_EQ(anew.outcome, SaveNotice::Outcome::saved) << anew.text();
    EXPECT_EQ(savedFiles().size(), 1u);

    screen.printLine("changed");
    const SaveNotice changed = saver.save(screen);
    EXPECT_EQ(changed.outcome, SaveNotice::Outcome::saved) << changed.text();
    EXPECT_NE(changed.path, anew.path);
    expectHolds(changed.path, screen);
}

// With the board's values the picture opens as that board; the same screen
// with another board (glyph 255 shows as 32 does) is a new picture.
TEST_F(PictureSaving, PicturesCarryTheBoardTheyAreGiven) {
    PictureSaver saver = saverInto(folder.path());
    Board board;
    board.at(1, 1) = {'H', 143};
    const SaveNotice first = saver.save(screen, board);
    ASSERT_EQ(first.outcome, SaveNotice::Outcome::saved) << first.text();
    EXPECT_EQ(readBoardFile(first.path), board);
    EXPECT_EQ(saver.save(screen, board).outcome, SaveNotice::Outcome::alreadySaved);
    board.at(5, 5) = {255, 15};
    const SaveNotice other = saver.save(screen, board);
    ASSERT_EQ(other.outcome, SaveNotice::Outcome::saved) << other.text();
    EXPECT_EQ(readBoardFile(other.path), board);
    expectHolds(other.path, screen);
}

TEST_F(PictureSaving, APictureThatCannotBeSavedSaysWhyAndLaterPressesTryAgain) {
    const fs::path missing = folder.path() / "missing";
    PictureSaver saver = saverInto(missing);
    const SaveNotice notice = saver.save(screen);
    EXPECT_EQ(notice.outcome, SaveNotice::Outcome::notSaved);
    EXPECT_EQ(notice.text(), "Picture not saved: no such folder");
    EXPECT_EQ(saver.save(screen).outcome, SaveNotice::Outcome::notSaved);
    // A folder that is there but makes no files (root is told "no such file").
    EXPECT_EQ(saverInto("/proc").save(screen).text(),
              std::string("Picture not saved: ") +
                  (geteuid() == 0 ? "cannot create files in this folder" : "permission denied"));
    fs::create_directory(missing);
    const SaveNotice later = saver.save(screen);
    EXPECT_EQ(later.outcome, SaveNotice::Outcome::saved) << later.text();
    EXPECT_TRUE(fs::exists(later.path));
}

}  // namespace
}  // namespace glow
