#pragma once

// Writing a whole file so that a failure never damages anything: no
// half-written file is left under the final name or beside it, also when a
// signal ends the process, and nothing that is not a regular file is ever
// replaced.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace glow {

class OpenFolder;

class FileWriteError : public std::runtime_error {
public:
    // what(): "cannot write PATH: CAUSE".
    FileWriteError(std::string path, int errorNumber, std::string cause);
    const std::string& path() const { return path_; }
    // The errno of the failed operation.
    int errorNumber() const { return errorNumber_; }
    // The cause in plain words ("is a folder", "no space left on the device").
    const std::string& cause() const { return cause_; }
    // Whether the cause is all there is to say of the folder: it is there
    // but makes no new files (the cause says "cannot create files in FOLDER").
    bool folderMakesNoFiles() const { return folderMakesNoFiles_; }
    FileWriteError& becauseFolderMakesNoFiles() {
        folderMakesNoFiles_ = true;
        return *this;
    }

private:
    std::string path_;
    int errorNumber_;
    std::string cause_;
    bool folderMakesNoFiles_ = false;
};

// The cause of a failed file operation in plain words, for a user.
std::string plainCause(int errorNumber);

// Whether a file written is on the disk when the call returns, so that a
// power cut after it leaves the new file (the data and the name).
enum class FileSync { none, toDisk };

// For tests: calls `observer` with the descriptor of each file whose data
// were just synced to the disk (FileSync::toDisk), before the file is moved
// to its name; none with an empty function.
void observeDataSyncs(std::function<void(int descriptor)> observer);

// Writes `bytes` to `path` as a shell redirection would, but safely:
// - nothing or a regular file there: the whole file is written beside it and
//   then moved into place in one step, so the path holds either the old or
//   the complete new file. A file replaced keeps its owner, group and mode
//   (never more than readable by its owner until it has them); a symbolic
//   link to a regular file stays a link and its target is replaced;
// - a regular file with several names (hard links), or one whose owner or
//   group this process cannot give a new file: rewritten in place, so that
//   it stays one file with the owner it has; room for the bytes is claimed
//   first, so a full disk, a quota or a size limit leaves it as it was;
// - a device or a FIFO: the bytes are written into it (nothing is replaced;
//   the write waits for a FIFO's reader as a shell's would);
// - a folder, a socket or a broken symbolic link: refused.
// Throws FileWriteError.
void writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                        FileSync sync = FileSync::none);

// The path to try on the given attempt (1, 2, 3...) at a new file's name.
using NameOfAttempt = std::function<std::filesystem::path(std::uint64_t attempt)>;

struct NewFile {
    std::filesystem::path path;
    std::uint64_t attempt = 0;
};

// Writes `bytes` as a new file under the first free name of nameOf(first),
// nameOf(first + 1)... and never replaces anything. Trying a name costs one
// cheap call; the bytes are written once. Where the file system allows it the
// file appears whole under its name; elsewhere (no hard links, as on FAT and
// exFAT) it is created under its name and filled, and removed again when
// writing fails. Throws FileWriteError.
NewFile writeNewFile(std::span<const std::uint8_t> bytes, const NameOfAttempt& nameOf,
                     std::uint64_t first = 1, FileSync sync = FileSync::none);

// The files a program keeps for its user in a folder of the user's alone
// (platform/hosts/posix/open_folder.h): made readable and writable by their
// owner alone, written through the folder held open, by name, and never
// through a symbolic link. Each throws FileWriteError naming the file.
//
// writeNewFile in `folder`: the names that nameOf gives are names in it.
NewFile writeNewFileIn(const OpenFolder& folder, std::span<const std::uint8_t> bytes,
                       const NameOfAttempt& nameOf, std::uint64_t first = 1, FileSync sync = FileSync::none);
// The file `name` replaced whole: a new file moved into place in one step,
// so that whatever had the name, a symbolic link too, is replaced and what
// it led to is left alone.
void replaceFileIn(const OpenFolder& folder, const std::string& name, std::span<const std::uint8_t> bytes,
                   FileSync sync = FileSync::none);
// `text` appended to the regular file `name`, made first where `create`
// (and refused where anything has that name already).
void appendToFileIn(const OpenFolder& folder, const std::string& name, std::string_view text, bool create);

// Removes the files this process is writing and has not finished (the
// ".part-" files beside their final names, a file being filled under its
// name). Async-signal-safe: for the handler of a signal that ends the
// process.
void removeUnfinishedFiles() noexcept;

}  // namespace glow
