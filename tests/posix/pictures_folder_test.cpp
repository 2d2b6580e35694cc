/*
 * Checks how the folder for saved pictures is chosen and how the lack of one is explained. The
 * first test hands user-dirs text straight to the parser with an invented home, so it needs no
 * files. The second builds a real tree in a TemporaryFolder and then spoils the sources one after
 * another in a single environment. Its steps build on each other: moving or dropping one changes
 * what the later expectations mean.
 */
#include "platform/hosts/posix/pictures_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/posix/temporary_folder.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

TEST(PicturesFolderInUserDirs, ReadsTheXdgEntry) {
    const fs::path home = "/home/ada";
    // $HOME stands for the home passed in, not the variable of the running process.
    EXPECT_EQ(picturesFolderInUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home),
              fs::path("/home/ada/Bilder"));
    // The comment, the other key, the leading spaces and the carriage return must not hinder the
    // match.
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
    // Each candidate exists from the start, so a later one can win just because the earlier ones
    // were ruled out.
    for (const fs::path& folder :
         {fromVariable, fromUserDirs, home / "Pictures", home / ".config", config, current})
        fs::create_directories(folder);
    std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";

    // The slash at the end must be gone from the result, since paths with and without it compare
    // unequal.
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
    // The folder it started in removed too: none, and the reason says what is missing.
    environment.currentFolder.clear();
    EXPECT_EQ(picturesFolder(environment), fs::path());
    EXPECT_EQ(whyNoPicturesFolder(environment),
              "HOME is not set and the folder the program started in is gone");
    environment.home = home;
    EXPECT_EQ(whyNoPicturesFolder(environment), "there is no pictures folder in " + home.string() +
                                                    " and the folder the program started in is gone");
}

}  // namespace
}  // namespace glow
