#pragma once

// PrtSc's pictures of the screen: indexed PNG files named by the local time
// of day, in the user's pictures folder, never replacing a file.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace glow {

// The pictures folder named in an XDG user-dirs.dirs file ("$HOME/..." or an
// absolute path), if the file names one.
std::optional<std::filesystem::path> picturesFolderInUserDirs(std::string_view userDirsText,
                                                              const std::filesystem::path& home);

// The XDG pictures folder if it exists, else ~/Pictures if it exists, else
// the current folder.
std::filesystem::path picturesFolder();

// glowmarquint-YYYYMMDD-HHMMSS.png, with "-2", "-3"... before the extension
// for the second and later picture of the same second.
std::string pictureFileName(const std::tm& localTime, int attempt = 1);

// Writes the screen into `folder` under the first free name for this local
// time and returns its path. Throws PngError.
std::filesystem::path saveScreenPicture(const Screen& screen, const std::filesystem::path& folder,
                                        const std::tm& localTime);

}  // namespace glow
