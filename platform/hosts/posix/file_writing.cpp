#include "platform/hosts/posix/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace glow {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kNewFileMode = 0666;  // less the umask, as a shell creates files
constexpr int kTemporaryNameTries = 100;
constexpr std::uint64_t kMostNameAttempts = 1'000'000;

std::atomic<std::uint64_t> temporaryCount{0};

FileWriteError failure(const fs::path& path, int errorNumber) {
    return FileWriteError(path.string(), errorNumber, plainCause(errorNumber));
}

// Creating a file in `folder` failed. A folder that is there but answers
// "no such file" (as /proc does, even to root) makes no new files: saying
// that it is missing would send the user looking for the wrong fault.
FileWriteError creationFailure(const fs::path& shownPath, const fs::path& folder, int errorNumber) {
    std::error_code error;
    if (errorNumber == ENOENT && fs::is_directory(folder.empty() ? fs::path(".") : folder, error))
        return FileWriteError(shownPath.string(), errorNumber, "cannot create files in this folder");
    return failure(shownPath, errorNumber);
}

// 0, or the errno of the failure.
int writeAll(int descriptor, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return errno;
        if (count == 0) return EIO;
        done += static_cast<std::size_t>(count);
    }
    return 0;
}

// Closing reports what a file system defers (a full disk on NFS, a quota);
// EINTR still closes on Linux and loses nothing on local file systems.
int writeAllAndClose(int descriptor, std::span<const std::uint8_t> bytes, FileSync sync = FileSync::none) {
    int error = writeAll(descriptor, bytes);
    if (error == 0 && sync == FileSync::toDisk && fdatasync(descriptor) != 0) error = errno;
    if (close(descriptor) != 0 && error == 0 && errno != EINTR) error = errno;
    return error;
}

// A new file beside `path`, under a name of its own ending in ".part-...":
// the descriptor, or -1 with errno set.
int createTemporaryBeside(const fs::path& path, fs::path& temporary) {
    for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
        temporary = path;
        temporary += ".part-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCount++);
        const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    errno = EEXIST;
    return -1;
}

// The whole of `bytes` in a new file beside `path`; its name, or throws
// naming `shownPath` and leaving nothing behind.
fs::path writeTemporaryBeside(const fs::path& path, std::span<const std::uint8_t> bytes,
                              const fs::path& shownPath, FileSync sync) {
    fs::path temporary;
    const int descriptor = createTemporaryBeside(path, temporary);
    if (descriptor < 0) throw creationFailure(shownPath, path.parent_path(), errno);
    if (const int error = writeAllAndClose(descriptor, bytes, sync); error != 0) {
        unlink(temporary.c_str());
        throw failure(shownPath, error);
    }
    return temporary;
}

// The folder's entries on the disk, so that a name just made survives a cut.
void syncFolderOf(const fs::path& path, FileSync sync) {
    if (sync != FileSync::toDisk) return;
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

void replaceRegularFile(const fs::path& target, std::span<const std::uint8_t> bytes,
                        const fs::path& shownPath, FileSync sync = FileSync::none) {
    const fs::path temporary = writeTemporaryBeside(target, bytes, shownPath, sync);
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        throw failure(shownPath, error);
    }
    syncFolderOf(target, sync);
}

// A device or FIFO: written into, never replaced.
void writeInto(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) throw failure(path, errno);
    struct stat opened {};
    if (fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode)) {
        // Replaced by a regular file since it was looked at: no truncation
        // has happened, so it gets the whole-file treatment instead.
        close(descriptor);
        replaceRegularFile(path, bytes, path);
        return;
    }
    if (const int error = writeAllAndClose(descriptor, bytes); error != 0) throw failure(path, error);
}

bool lacksNoReplaceRename(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

bool lacksHardLinks(int error) {
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace

FileWriteError::FileWriteError(const std::string& path, int errorNumber, std::string cause)
    : std::runtime_error("cannot write " + path + ": " + cause),
      errorNumber_(errorNumber),
      cause_(std::move(cause)) {}

std::string plainCause(int errorNumber) {
    switch (errorNumber) {
        case EISDIR: return "is a folder";
        case ENOSPC: return "no space left on the device";
        case EROFS: return "the file system is read-only";
        case EACCES:
        case EPERM: return "permission denied";
        case ENOENT: return "no such folder";
        case ENOTDIR: return "a part of the path is not a folder";
        case EDQUOT: return "the disk quota is used up";
        case EFBIG: return "the file is too large";
        case ENAMETOOLONG: return "the name is too long";
        case ELOOP: return "too many symbolic links";
        case EIO: return "input/output error";
        case ENXIO:
        case ENODEV: return "no such device";
        case EEXIST: return "a file of that name exists";
        case ETXTBSY: return "the file is a running program";
        case EMFILE:
        case ENFILE: return "too many open files";
        case ENOMEM: return "out of memory";
        default: break;
    }
    std::string text = std::strerror(errorNumber);
    if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z')
        text.front() = static_cast<char>(text.front() - 'A' + 'a');
    return text;
}

void writeFileReplacing(const fs::path& path, std::span<const std::uint8_t> bytes, FileSync sync) {
    struct stat target {};
    if (stat(path.c_str(), &target) != 0) {
        const int error = errno;
        struct stat link {};
        // A symbolic link to nothing: replacing it would lose the link.
        if (error == ENOENT && lstat(path.c_str(), &link) == 0)
            throw FileWriteError(path.string(), ENOENT, "is a symbolic link to nothing");
        if (error != ENOENT) throw failure(path, error);
        replaceRegularFile(path, bytes, path, sync);
        return;
    }
    if (S_ISDIR(target.st_mode)) throw failure(path, EISDIR);
    if (S_ISSOCK(target.st_mode)) throw FileWriteError(path.string(), ENXIO, "is a socket");
    if (!S_ISREG(target.st_mode)) {
        writeInto(path, bytes);
        return;
    }
    std::error_code error;
    const fs::path resolved =
        fs::is_symlink(fs::symlink_status(path, error)) ? fs::canonical(path, error) : path;
    replaceRegularFile(error ? path : resolved, bytes, path, sync);
}

NewFile writeNewFile(std::span<const std::uint8_t> bytes, const NameOfAttempt& nameOf, std::uint64_t first,
                     FileSync sync) {
    const fs::path firstPath = nameOf(first);
    fs::path temporary = writeTemporaryBeside(firstPath, bytes, firstPath, sync);
    // Moved into place under a free name in one step: renameat2 refuses to
    // replace a file, link() too where renameat2 cannot refuse; where the
    // file system has neither (FAT, exFAT, some FUSE and network mounts) the
    // file is created under its name and filled.
    enum class Placing { renameNoReplace, link, create };
    Placing placing = Placing::renameNoReplace;
    for (std::uint64_t attempt = first; attempt - first < kMostNameAttempts; ++attempt) {
        const fs::path path = attempt == first ? firstPath : nameOf(attempt);
        if (placing == Placing::renameNoReplace) {
            if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
                syncFolderOf(path, sync);
                return {path, attempt};
            }
            if (errno == EEXIST) continue;
            if (!lacksNoReplaceRename(errno)) {
                const int error = errno;
                unlink(temporary.c_str());
                throw failure(path, error);
            }
            placing = Placing::link;
        }
        if (placing == Placing::link) {
            if (link(temporary.c_str(), path.c_str()) == 0) {
                unlink(temporary.c_str());
                syncFolderOf(path, sync);
                return {path, attempt};
            }
            const int error = errno;
            if (error == EEXIST) continue;
            unlink(temporary.c_str());
            if (!lacksHardLinks(error)) throw failure(path, error);
            placing = Placing::create;
        }
        const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (descriptor < 0 && errno == EEXIST) continue;
        if (descriptor < 0) throw creationFailure(path, path.parent_path(), errno);
        if (const int error = writeAllAndClose(descriptor, bytes, sync); error != 0) {
            unlink(path.c_str());
            throw failure(path, error);
        }
        syncFolderOf(path, sync);
        return {path, attempt};
    }
    if (placing != Placing::create) unlink(temporary.c_str());
    throw FileWriteError(firstPath.string(), EEXIST, "every name for it is taken");
}

}  // namespace glow
