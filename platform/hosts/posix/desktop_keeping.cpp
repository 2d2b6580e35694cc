/*
 * Chooses a run's board storage, either none with the reason in words or folder storage owned by a
 * threaded wrapper, and prints a failed last keep.
 */
#include "platform/hosts/posix/desktop_keeping.h"

#include <cstdio>
#include <memory>

#include "platform/hosts/posix/environment_variable.h"
#include "platform/hosts/posix/keeping_thread.h"
#include "platform/hosts/posix/kept_boards_folder.h"

namespace glow {

KeepingPlace desktopKeepingPlace() {
    // Only the exact value "off" stops keeping: an unset variable reads as empty and "OFF"
    // differs, so both keep boards.
    if (environmentVariable("GLOWMARQUINT_KEEPING") == "off")
        return {nullptr, "No boards are kept (GLOWMARQUINT_KEEPING is off)"};
    return desktopKeepingPlace(keptBoardsFolder());
}

KeepingPlace desktopKeepingPlace(const std::filesystem::path& folder) {
    return {std::make_unique<StorageOnThread>(
                std::make_unique<FolderBoardStorage>(FolderBoardStorage::runStartingNow(folder))),
            ""};
}

void reportLastKeep(const std::optional<std::string>& failure) {
    if (failure) std::fprintf(stderr, "glowmarquint: %s\n", failure->c_str());
}

}  // namespace glow
