#include "platform/hosts/posix/file_writing.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/hosts/posix/open_folder.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kNewFileMode = 0666;  // less the umask, as a shell creates files
// The files a program keeps for its user alone.
constexpr mode_t kOwnerAloneMode = 0600;
// A replacement starts readable by its owner alone and gets the mode of the
// file it replaces once it has that file's owner.
constexpr mode_t kReplacementMode = 0600;
constexpr int kTemporaryNameTries = 100;
constexpr std::uint64_t kMostNameAttempts = 1'000'000;

std::atomic<std::uint64_t> temporaryCount{0};
std::function<void(int)> g_dataSyncObserver;

// The files this process has created and not finished, for a signal handler
// to remove (removeUnfinishedFiles). Paths are as given, relative to the
// folder held open as `folder` or else to the current folder, which these
// programs never change.
struct UnfinishedSlot {
    std::atomic<bool> claimed{false};
    std::atomic<bool> named{false};  // `path` names a file to remove
    // Set before `named`, so read only where that is: zero to begin with, so
    // that the slots take no room in the program's file.
    std::atomic<int> folder{0};
    std::array<char, PATH_MAX> path{};
};
static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers may only touch lock-free atomics");
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers may only touch lock-free atomics");
constexpr std::size_t kUnfinishedSlots = 16;
std::array<UnfinishedSlot, kUnfinishedSlots> g_unfinished;

// One unfinished file, forgotten when this goes: finished, moved into place
// or removed by then.
class UnfinishedFile {
public:
    UnfinishedFile() = default;
    UnfinishedFile(UnfinishedFile&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
    UnfinishedFile& operator=(UnfinishedFile&& other) noexcept {
        if (this != &other) {
            forget();
            slot_ = std::exchange(other.slot_, nullptr);
        }
        return *this;
    }
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;
    ~UnfinishedFile() { forget(); }

    // Without a free slot (more than kUnfinishedSlots files at once) or for
    // a path too long to keep, the file is not removed by a signal.
    void remember(int folder, const fs::path& path) noexcept {
        forget();
        const std::string& text = path.native();
        if (text.size() >= PATH_MAX) return;
        for (UnfinishedSlot& slot : g_unfinished) {
            bool free = false;
            if (!slot.claimed.compare_exchange_strong(free, true)) continue;
            std::memcpy(slot.path.data(), text.c_str(), text.size() + 1);
            slot.folder.store(folder);
            slot.named.store(true);
            slot_ = &slot;
            return;
        }
    }

    void forget() noexcept {
        if (slot_ == nullptr) return;
        slot_->named.store(false);
        slot_->claimed.store(false);
        slot_ = nullptr;
    }

private:
    UnfinishedSlot* slot_ = nullptr;
};

// Where new files are made: in a folder held open, by their names, or at
// paths as given.
struct Place {
    int folder = AT_FDCWD;
    fs::path heldFolder;  // the held folder's path, for messages

    explicit Place() = default;
    explicit Place(const OpenFolder& held) : folder(held.descriptor()), heldFolder(held.path()) {}
    // How a user reads the place of a name.
    fs::path shown(const fs::path& name) const { return heldFolder.empty() ? name : heldFolder / name; }
};

// Creates a new file at `path` (O_EXCL, which follows no symbolic link) and
// remembers it as unfinished in one step that a signal on this thread cannot
// split: the descriptor, or -1 with errno set.
int createUnfinished(const Place& place, const fs::path& path, mode_t mode, UnfinishedFile& unfinished) {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    const int descriptor = openat(place.folder, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    const int error = errno;
    if (descriptor >= 0) unfinished.remember(place.folder, path);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return descriptor;
}

FileWriteError failure(const fs::path& path, int errorNumber) {
    return FileWriteError(path.string(), errorNumber, plainCause(errorNumber));
}

// Creating a file in `folder` failed. A folder that is there but answers
// "no such file" (as /proc does, even to root) makes no new files: saying
// that it is missing would send the user looking for the wrong fault.
FileWriteError creationFailure(const fs::path& shownPath, const fs::path& folder, int errorNumber) {
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    std::error_code error;
    if (errorNumber == ENOENT && fs::is_directory(where, error))
        return FileWriteError(shownPath.string(), errorNumber,
                              "cannot create files in " + shownName(where.string()))
            .becauseFolderMakesNoFiles();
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
int closeReporting(int descriptor, int error) {
    if (close(descriptor) != 0 && error == 0 && errno != EINTR) error = errno;
    return error;
}

// 0, or the errno of the failure: with FileSync::toDisk the data are on the
// disk when it returns.
int syncData(int descriptor, FileSync sync) {
    if (sync != FileSync::toDisk) return 0;
    int error = 0;
    while (fdatasync(descriptor) != 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
    }
    if (error == 0 && g_dataSyncObserver) g_dataSyncObserver(descriptor);
    return error;
}

int writeAllAndClose(int descriptor, std::span<const std::uint8_t> bytes, FileSync sync = FileSync::none) {
    int error = writeAll(descriptor, bytes);
    if (error == 0) error = syncData(descriptor, sync);
    return closeReporting(descriptor, error);
}

// The folder's entries on the disk, so that a name just made survives a cut.
void syncFolderOf(const Place& place, const fs::path& path, FileSync sync) {
    if (sync != FileSync::toDisk) return;
    if (place.folder != AT_FDCWD) {
        fsync(place.folder);
        return;
    }
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

// The permission bits a replacement takes over; set-user-ID and set-group-ID
// are left behind, as a write by anyone but root drops them too.
constexpr mode_t kKeptModeBits = S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX;

// A new file beside the one it becomes, under a name of its own ending in
// ".part-PID-N". It is removed when this goes, unless it was moved into
// place; until then a signal that ends the process removes it too.
class Temporary {
public:
    // Throws naming `shownPath` when it cannot be created.
    Temporary(const fs::path& beside, mode_t mode, const fs::path& shownPath, const Place& place = Place())
        : folder_(place.folder) {
        const fs::path folder = place.shown(beside).parent_path();
        for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
            path_ = beside;
            path_ += ".part-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCount++);
            descriptor_ = createUnfinished(place, path_, mode, unfinished_);
            if (descriptor_ >= 0) return;
            if (errno != EEXIST) throw creationFailure(shownPath, folder, errno);
        }
        throw creationFailure(shownPath, folder, EEXIST);
    }
    ~Temporary() { remove(); }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    const fs::path& path() const { return path_; }

    // Gives it the owner, group and mode of `existing`: false where this
    // process may not give a file that owner or group.
    bool takeOwnerAndMode(const struct stat& existing) {
        struct stat own {};
        if (fstat(descriptor_, &own) != 0) return false;
        if ((own.st_uid != existing.st_uid || own.st_gid != existing.st_gid) &&
            fchown(descriptor_, existing.st_uid, existing.st_gid) != 0)
            return false;
        return fchmod(descriptor_, existing.st_mode & kKeptModeBits) == 0;
    }

    // Writes all of `bytes` and closes it; throws naming `shownPath`.
    void write(std::span<const std::uint8_t> bytes, const fs::path& shownPath,
               FileSync sync = FileSync::none) {
        const int error = writeAllAndClose(std::exchange(descriptor_, -1), bytes, sync);
        if (error != 0) throw failure(shownPath, error);
    }

    // It was moved into place: its name is gone, and nothing is removed.
    void placed() {
        unfinished_.forget();
        path_.clear();
    }

    void remove() {
        if (descriptor_ >= 0) close(std::exchange(descriptor_, -1));
        if (!path_.empty()) unlinkat(folder_, path_.c_str(), 0);
        path_.clear();
        unfinished_.forget();
    }

private:
    int folder_;
    fs::path path_;
    int descriptor_ = -1;
    UnfinishedFile unfinished_;
};

// Rewrites the file itself, which keeps every name, its owner, mode and
// attributes. Room for the new bytes is claimed first, so that a full disk,
// a quota or a size limit leaves the file as it was.
void writeInPlace(const fs::path& target, std::span<const std::uint8_t> bytes, const fs::path& shownPath,
                  FileSync sync = FileSync::none) {
    const int descriptor = open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) throw failure(shownPath, errno);
    struct stat opened {};
    if (fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(descriptor);
        throw FileWriteError(shownPath.string(), EBUSY,
                             "was replaced by something else while it was written");
    }
    const auto size = static_cast<off_t>(bytes.size());
    int error = 0;
    if (size > opened.st_size) {
        int claimed = 0;
        do {
            claimed = fallocate(descriptor, 0, 0, size);
        } while (claimed != 0 && errno == EINTR);
        if (claimed != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
            error = errno;
            [[maybe_unused]] const int restored = ftruncate(descriptor, opened.st_size);
        }
    }
    if (error == 0) error = writeAll(descriptor, bytes);
    if (error == 0 && ftruncate(descriptor, size) != 0) error = errno;
    if (error == 0) error = syncData(descriptor, sync);
    if (const int closed = closeReporting(descriptor, error); closed != 0) throw failure(shownPath, closed);
}

// `existing`: the file there now, if any.
void replaceRegularFile(const fs::path& target, std::span<const std::uint8_t> bytes,
                        const fs::path& shownPath, const struct stat* existing,
                        FileSync sync = FileSync::none) {
    // A file under several names stays one file: moving a new one into
    // place would part this name from the others.
    if (existing != nullptr && existing->st_nlink > 1) {
        writeInPlace(target, bytes, shownPath, sync);
        return;
    }
    Temporary temporary(target, existing != nullptr ? kReplacementMode : kNewFileMode, shownPath);
    if (existing != nullptr && !temporary.takeOwnerAndMode(*existing)) {
        // A new file could not be the user's or group's that the old one
        // is; the old one itself keeps them.
        temporary.remove();
        writeInPlace(target, bytes, shownPath, sync);
        return;
    }
    temporary.write(bytes, shownPath, sync);
    if (std::rename(temporary.path().c_str(), target.c_str()) != 0) throw failure(shownPath, errno);
    temporary.placed();
    syncFolderOf(Place(), target, sync);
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
        replaceRegularFile(path, bytes, path, &opened);
        return;
    }
    if (const int error = writeAllAndClose(descriptor, bytes); error != 0) throw failure(path, error);
}

// The name in a folder of the regular file that `path` leads to, its
// symbolic links followed. None where the way leads through /proc, as
// /dev/stdout and /dev/fd/N do: such a link names a file some process has
// open, not a place in a folder (the file may be deleted, or in another
// process's view of the file system), so the file is written where it is,
// as a shell's redirection would; none too where the links cannot be
// followed. Never the link itself, which replacing would turn into a file.
std::optional<fs::path> placeOfFile(const fs::path& path) {
    constexpr int kMostLinks = 40;  // as the kernel follows
    fs::path next = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        std::error_code error;
        const fs::path folder = fs::canonical(fs::absolute(next, error).parent_path(), error);
        if (error) return std::nullopt;
        const fs::path here = folder / next.filename();
        const fs::file_status status = fs::symlink_status(here, error);
        if (error) return std::nullopt;
        if (!fs::is_symlink(status)) return here;
        if (here.native().starts_with("/proc/")) return std::nullopt;
        const fs::path target = fs::read_symlink(here, error);
        if (error) return std::nullopt;
        next = target.is_absolute() ? target : folder / target;
    }
    return std::nullopt;
}

bool lacksNoReplaceRename(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

bool lacksHardLinks(int error) {
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace

FileWriteError::FileWriteError(std::string path, int errorNumber, std::string cause)
    : std::runtime_error("cannot write " + shownName(path) + ": " + cause),
      path_(std::move(path)),
      errorNumber_(errorNumber),
      cause_(std::move(cause)) {}

void observeDataSyncs(std::function<void(int descriptor)> observer) {
    g_dataSyncObserver = std::move(observer);
}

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

void removeUnfinishedFiles() noexcept {
    for (UnfinishedSlot& slot : g_unfinished) {
        if (slot.named.load()) unlinkat(slot.folder.load(), slot.path.data(), 0);
    }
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
        replaceRegularFile(path, bytes, path, nullptr, sync);
        return;
    }
    if (S_ISDIR(target.st_mode)) throw failure(path, EISDIR);
    if (S_ISSOCK(target.st_mode)) throw FileWriteError(path.string(), ENXIO, "is a socket");
    if (!S_ISREG(target.st_mode)) {
        writeInto(path, bytes);
        return;
    }
    const std::optional<fs::path> placed = placeOfFile(path);
    if (!placed) {
        writeInPlace(path, bytes, path, sync);
        return;
    }
    replaceRegularFile(*placed, bytes, path, &target, sync);
}

namespace {

NewFile writeNewFileAt(const Place& place, mode_t mode, std::span<const std::uint8_t> bytes,
                       const NameOfAttempt& nameOf, std::uint64_t first, FileSync sync) {
    const fs::path firstPath = nameOf(first);
    Temporary temporary(firstPath, mode, place.shown(firstPath), place);
    temporary.write(bytes, place.shown(firstPath), sync);
    // Moved into place under a free name in one step: renameat2 refuses to
    // replace a file, link() too where renameat2 cannot refuse; where the
    // file system has neither (FAT, exFAT, some FUSE and network mounts) the
    // file is created under its name and filled.
    enum class Placing { renameNoReplace, link, create };
    Placing placing = Placing::renameNoReplace;
    for (std::uint64_t attempt = first; attempt - first < kMostNameAttempts; ++attempt) {
        const fs::path path = attempt == first ? firstPath : nameOf(attempt);
        const fs::path shown = place.shown(path);
        if (placing == Placing::renameNoReplace) {
            if (renameat2(place.folder, temporary.path().c_str(), place.folder, path.c_str(),
                          RENAME_NOREPLACE) == 0) {
                temporary.placed();
                syncFolderOf(place, path, sync);
                return {shown, attempt};
            }
            if (errno == EEXIST) continue;
            if (!lacksNoReplaceRename(errno)) throw failure(shown, errno);
            placing = Placing::link;
        }
        if (placing == Placing::link) {
            if (linkat(place.folder, temporary.path().c_str(), place.folder, path.c_str(), 0) == 0) {
                syncFolderOf(place, path, sync);
                return {shown, attempt};
            }
            const int error = errno;
            if (error == EEXIST) continue;
            if (!lacksHardLinks(error)) throw failure(shown, error);
            temporary.remove();
            placing = Placing::create;
        }
        UnfinishedFile unfinished;
        const int descriptor = createUnfinished(place, path, mode, unfinished);
        if (descriptor < 0 && errno == EEXIST) continue;
        if (descriptor < 0) throw creationFailure(shown, shown.parent_path(), errno);
        if (const int error = writeAllAndClose(descriptor, bytes, sync); error != 0) {
            unlinkat(place.folder, path.c_str(), 0);
            throw failure(shown, error);
        }
        syncFolderOf(place, path, sync);
        return {shown, attempt};
    }
    throw FileWriteError(place.shown(firstPath).string(), EEXIST, "every name for it is taken");
}

}  // namespace

NewFile writeNewFile(std::span<const std::uint8_t> bytes, const NameOfAttempt& nameOf, std::uint64_t first,
                     FileSync sync) {
    return writeNewFileAt(Place(), kNewFileMode, bytes, nameOf, first, sync);
}

NewFile writeNewFileIn(const OpenFolder& folder, std::span<const std::uint8_t> bytes,
                       const NameOfAttempt& nameOf, std::uint64_t first, FileSync sync) {
    return writeNewFileAt(Place(folder), kOwnerAloneMode, bytes, nameOf, first, sync);
}

void replaceFileIn(const OpenFolder& folder, const std::string& name, std::span<const std::uint8_t> bytes,
                   FileSync sync) {
    const Place place(folder);
    const fs::path shown = folder.pathOf(name);
    Temporary temporary(name, kOwnerAloneMode, shown, place);
    temporary.write(bytes, shown, sync);
    // Whatever has the name now, a symbolic link too, is replaced by the
    // new file and never written through.
    if (renameat(place.folder, temporary.path().c_str(), place.folder, name.c_str()) != 0)
        throw failure(shown, errno);
    temporary.placed();
    syncFolderOf(place, name, sync);
}

void appendToFileIn(const OpenFolder& folder, const std::string& name, std::string_view text, bool create) {
    const fs::path shown = folder.pathOf(name);
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (create ? O_CREAT | O_EXCL : 0);
    const int descriptor = openat(folder.descriptor(), name.c_str(), flags, kOwnerAloneMode);
    if (descriptor < 0 && errno == ELOOP) throw FileWriteError(shown.string(), ELOOP, "is a symbolic link");
    if (descriptor < 0) throw failure(shown, errno);
    struct stat opened {};
    if (fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(descriptor);
        throw FileWriteError(shown.string(), EINVAL, "is not a regular file");
    }
    const int error = writeAll(descriptor, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (const int closed = closeReporting(descriptor, error); closed != 0) throw failure(shown, closed);
}

}  // namespace glow
