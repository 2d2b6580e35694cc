/*
 * Finding the folder has two steps: ofThisProcess collects the environment, and
 * picturesFolder(environment) tries the candidates in order against the file system. Candidates
 * that are unset, relative or not there are passed over without an error. An empty path stands for
 * "none" throughout, and picturesFolder() without arguments turns it into an exception.
 */
#include "platform/hosts/posix/pictures_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/hosts/posix/environment_variable.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

// The entry's strings lie in the buffer, so pw_dir is copied into the returned path before the
// buffer goes. Empty where the user has no entry.
fs::path homeFromPasswordDatabase() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return {};
    return found->pw_dir;
}

bool isFolder(const fs::path& path) {
    // The error code keeps is_directory from throwing: a path that cannot be examined counts as no
    // folder.
    std::error_code error;
    return path.is_absolute() && fs::is_directory(path, error);
}

// Without "." and ".." parts and without a trailing separator.
fs::path tidy(const fs::path& path) {
    // "/a/./b/" becomes "/a/b/", which has no file name, so its parent "/a/b" is taken. "/" stays
    // "/", and an empty path stays empty.
    const fs::path normal = path.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
}

// A file that cannot be opened reads as empty text, which then names no folder.
std::string readText(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

PicturesFolderEnvironment PicturesFolderEnvironment::ofThisProcess() {
    PicturesFolderEnvironment found;
    found.picturesDir = environmentVariable("XDG_PICTURES_DIR");
    found.configHome = environmentVariable("XDG_CONFIG_HOME");
    found.home = environmentVariable("HOME");
    if (found.home.empty()) found.home = homeFromPasswordDatabase();
    std::error_code error;
    // Left empty on failure, as when the current folder has been removed.
    found.currentFolder = fs::current_path(error);
    return found;
}

// The first line that sets the key decides, even where its value is unusable; later lines are not
// read. With the home /home/user, the value "$HOME/Images" gives /home/user/Images.
std::optional<fs::path> picturesFolderInUserDirs(std::string_view userDirsText, const fs::path& home) {
    std::istringstream lines{std::string(userDirsText)};
    std::string line;
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) continue;
        std::string value = line.substr(start + kKey.size());
        // Trailing blanks and the '\r' of a CRLF line go first, or the closing quote would not be
        // the last character.
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        constexpr std::string_view kHome = "$HOME";
        if (value.compare(0, kHome.size(), kHome) == 0) {
            const std::string rest = value.substr(kHome.size());
            if (home.empty()) return std::nullopt;
            if (rest.empty()) return home;
            // Refuses a longer variable name that merely begins with $HOME, such as "$HOMES/x".
            if (rest.front() != '/') return std::nullopt;
            // The slash is dropped because joining an absolute path to `home` would replace
            // `home`.
            return home / rest.substr(1);
        }
        if (value.empty() || value.front() != '/') return std::nullopt;
        return fs::path(value);
    }
    return std::nullopt;
}

fs::path picturesFolder(const PicturesFolderEnvironment& environment) {
    const fs::path& home = environment.home;
    if (const fs::path named = environment.picturesDir; isFolder(named)) return tidy(named);
    fs::path config = environment.configHome;
    // A relative XDG_CONFIG_HOME is treated like an unset one. Without a home either, config stays
    // relative and the file is not looked for.
    if (!config.is_absolute() && !home.empty()) config = home / ".config";
    if (config.is_absolute()) {
        if (const auto named = picturesFolderInUserDirs(readText(config / "user-dirs.dirs"), home);
            named && isFolder(*named))
            return tidy(*named);
    }
    // With an empty home this is the relative path "Pictures", which isFolder refuses.
    if (isFolder(home / "Pictures")) return tidy(home / "Pictures");
    return tidy(environment.currentFolder);
}

// Meant for the case where the current folder was empty too, which is why both messages end with
// it.
std::string whyNoPicturesFolder(const PicturesFolderEnvironment& environment) {
    const std::string noStart = "the folder the program started in is gone";
    if (environment.home.empty()) return "HOME is not set and " + noStart;
    return "there is no pictures folder in " + shownName(environment.home.string()) + " and " + noStart;
}

fs::path picturesFolder() {
    const PicturesFolderEnvironment environment = PicturesFolderEnvironment::ofThisProcess();
    fs::path folder = picturesFolder(environment);
    if (folder.empty()) throw std::runtime_error(whyNoPicturesFolder(environment));
    return folder;
}

}  // namespace glow
