/*
 * Saves the screen as a PNG under a name made from the local time, and finds the user's pictures
 * folder. The folder comes from the desktop's user-dirs.dirs setting if it names an existing
 * folder, then from Pictures in the home folder, then falls back to the current folder. Saving
 * doesn't look the folder up itself; it takes one as an argument.
 */
#include "platform/hosts/desktop/screen_pictures.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/hosts/desktop/indexed_png.h"

namespace glow {
namespace {

constexpr int kMostPicturesPerSecond = 99;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool isFolder(const std::filesystem::path& path) {
    // The error code overload reports failure as false instead of throwing.
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace

std::optional<std::filesystem::path> picturesFolderInUserDirs(std::string_view userDirsText,
                                                              const std::filesystem::path& home) {
    std::istringstream lines{std::string(userDirsText)};
    std::string line;
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        // Commented-out lines fail here too, as their first character is '#'. The first line that
        // matches decides the result.
        if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) continue;
        std::string value = line.substr(start + kKey.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        constexpr std::string_view kHome = "$HOME";
        if (value.compare(0, kHome.size(), kHome) == 0) {
            const std::string rest = value.substr(kHome.size());
            if (rest.empty()) return home;
            // Rejects a longer name that merely begins with $HOME, such as $HOMEWORK/x.
            if (rest.front() != '/') return std::nullopt;
            // The slash is dropped because joining an absolute path would replace home:
            // "/Pictures" must become "Pictures".
            return home / rest.substr(1);
        }
        if (value.empty() || value.front() != '/') return std::nullopt;
        return std::filesystem::path(value);
    }
    return std::nullopt;
}

std::filesystem::path picturesFolder() {
    const std::filesystem::path home = environment("HOME");
    std::filesystem::path config = environment("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home / ".config";
    if (!config.empty()) {
        std::ifstream file(config / "user-dirs.dirs");
        std::ostringstream text;
        // A file that can't be opened leaves the text empty, so the parser finds no folder and the
        // fallbacks apply.
        text << file.rdbuf();
        if (const auto named = picturesFolderInUserDirs(text.str(), home); named && isFolder(*named))
            return *named;
    }
    if (!home.empty() && isFolder(home / "Pictures")) return home / "Pictures";
    return ".";
}

std::string pictureFileName(const std::tm& localTime, int attempt) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &localTime);
    std::string name = std::string("glowmarquint-") + stamp;
    // The first attempt has no number; the second ends in "-2".
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return name + ".png";
}

std::filesystem::path saveScreenPicture(const Screen& screen, const std::filesystem::path& folder,
                                        const std::tm& localTime) {
    for (int attempt = 1;; ++attempt) {
        const std::filesystem::path path = folder / pictureFileName(localTime, attempt);
        try {
            // The write itself detects a taken name, so an earlier picture from the same second is
            // kept and the next number is tried.
            writeScreenPng(path.string(), screen, ExistingFile::keep);
            return path;
        } catch (const PngError& error) {
            // Only a taken name is worth another attempt. Other errors, and a 99th taken name, go
            // to the caller, which also ends the loop.
            if (error.errorNumber() != EEXIST || attempt == kMostPicturesPerSecond) throw;
        }
    }
}

}  // namespace glow
