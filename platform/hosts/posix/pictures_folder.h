#pragma once

// Where saved pictures go: the user's pictures folder as the XDG user
// directories name it, else ~/Pictures, else the folder the program started
// in.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace glow {

// What decides the pictures folder; each may be empty.
struct PicturesFolderEnvironment {
    std::string picturesDir;  // XDG_PICTURES_DIR
    std::string configHome;   // XDG_CONFIG_HOME
    std::filesystem::path home;
    std::filesystem::path currentFolder;

    // This process's environment (HOME, else the user's home folder in the
    // password database).
    static PicturesFolderEnvironment ofThisProcess();
};

// The pictures folder named in an XDG user-dirs.dirs file ("$HOME/..." or an
// absolute path), if the file names one.
std::optional<std::filesystem::path> picturesFolderInUserDirs(std::string_view userDirsText,
                                                              const std::filesystem::path& home);

// The first of these that is an existing folder: XDG_PICTURES_DIR, the
// pictures folder of user-dirs.dirs (in XDG_CONFIG_HOME, else ~/.config),
// ~/Pictures; else the current folder. An absolute path, empty where none
// of them is there.
std::filesystem::path picturesFolder(const PicturesFolderEnvironment& environment);

// Why picturesFolder(environment) found none, in plain words that say what
// is missing.
std::string whyNoPicturesFolder(const PicturesFolderEnvironment& environment);

// The pictures folder of this process; throws std::runtime_error saying what
// is missing where there is none.
std::filesystem::path picturesFolder();

}  // namespace glow
