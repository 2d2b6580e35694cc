/*
 * ofUserAlone opens or makes a folder, checks the owner and mode of what it opened, and hands back
 * an OpenFolder that owns the descriptor. entries, read and remove then work relative to that
 * descriptor, so the checks still hold for the folder they touch. Failures are told in different
 * ways: ofUserAlone throws FileWriteError, read throws std::runtime_error, and entries and remove
 * show them in their results.
 */
#include "platform/hosts/posix/open_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "platform/hosts/posix/file_writing.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kUserAloneMode = 0700;
constexpr mode_t kOthersAccess = S_IRWXG | S_IRWXO;

// O_NOFOLLOW concerns the last part of the path; links in the folders above it are still followed.
// On failure the result is negative and errno holds the cause, which the caller must read before
// making another call.
int openFolder(const fs::path& path) {
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::string userName(uid_t user) {
    // The found entry's strings lie in this buffer, so the name is copied into the returned string
    // before the buffer goes.
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        return found->pw_name;
    return "user id " + std::to_string(user);
}

// The mask drops the file type bits and keeps the permission, set-id and sticky bits: 040755
// becomes "0755".
std::string modeText(mode_t mode) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%04o", static_cast<unsigned>(mode & 07777));
    return text.data();
}

// Why `path` could not be opened as a folder, `error` the errno of the try.
FileWriteError openingFailure(const fs::path& path, int error) {
    // The errno of the try may not tell a link from a plain file, so the path is looked at again,
    // for the wording of the message alone. If it has changed or gone by now, the errno given
    // decides.
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0) {
        if (S_ISLNK(status.st_mode))
            return FileWriteError(path.string(), ELOOP, "is a symbolic link, not a folder");
        if (!S_ISDIR(status.st_mode)) return FileWriteError(path.string(), ENOTDIR, "is not a folder");
    }
    return FileWriteError(path.string(), error, plainCause(error));
}

}  // namespace

OpenFolder::OpenFolder(int descriptor, fs::path path) : descriptor_(descriptor), path_(std::move(path)) {}

// The -1 left in `other` keeps its destructor from closing the descriptor that has moved here.
OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    // Without this test a move onto itself would close the descriptor and then keep its number.
    if (this != &other) {
        if (descriptor_ >= 0) close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

OpenFolder::~OpenFolder() {
    if (descriptor_ >= 0) close(descriptor_);
}

std::optional<OpenFolder> OpenFolder::ofUserAlone(const fs::path& path, bool make) {
    int descriptor = openFolder(path);
    if (descriptor < 0 && errno == ENOENT) {
        if (!make) return std::nullopt;
        std::error_code ignored;
        // A failure here can be ignored: the mkdir below then fails too and reports the cause. The
        // folders above get the default mode under the umask; the last one alone is made with
        // 0700.
        fs::create_directories(path.parent_path(), ignored);
        // EEXIST means that someone made the folder since the first try; it is then opened and
        // checked like one that was there before.
        if (mkdir(path.c_str(), kUserAloneMode) != 0 && errno != EEXIST)
            throw FileWriteError(path.string(), errno, plainCause(errno));
        descriptor = openFolder(path);
    }
    if (descriptor < 0) throw openingFailure(path, errno);
    // Ownership passes to `folder` before the checks, so each throw below closes the descriptor.
    OpenFolder folder(descriptor, path);
    // What was opened is what counts: the path may have changed since.
    struct stat status {};
    if (fstat(descriptor, &status) != 0) throw FileWriteError(path.string(), errno, plainCause(errno));
    if (status.st_uid != geteuid()) {
        throw FileWriteError(path.string(), EPERM,
                             "the folder belongs to another user (" + userName(status.st_uid) + ")");
    }
    // One bit for group or others is enough to refuse: 0700 passes, 0710 does not.
    if ((status.st_mode & kOthersAccess) != 0) {
        throw FileWriteError(path.string(), EPERM,
                             "the folder is open to other users (mode " + modeText(status.st_mode) + ")");
    }
    return folder;
}

std::vector<OpenFolder::Entry> OpenFolder::entries() const {
    std::vector<Entry> found;
    // A descriptor of its own for the listing, so that its place in the
    // folder is the listing's alone.
    const int listing = openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A listing that cannot be opened gives an empty result, which the caller cannot tell from an
    // empty folder.
    if (listing < 0) return found;
    DIR* folder = fdopendir(listing);
    if (folder == nullptr) {
        // fdopendir takes over the descriptor when it succeeds, and closedir closes it then; after
        // a failure it is still ours to close.
        close(listing);
        return found;
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        Entry listed{std::string(name)};
        struct stat status {};
        // An entry that cannot be examined, perhaps because it has just been removed, stays in the
        // list with regularFile false and a zero time.
        if (fstatat(descriptor_, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            listed.regularFile = S_ISREG(status.st_mode);
            listed.modified = status.st_mtim.tv_sec;
            listed.modifiedNanoseconds = status.st_mtim.tv_nsec;
        }
        found.push_back(std::move(listed));
    }
    closedir(folder);
    return found;
}

std::vector<std::uint8_t> OpenFolder::read(std::string_view name, std::size_t largest) const {
    const std::string file(name);
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The fstat below then refuses both.
    const int descriptor =
        openat(descriptor_, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ELOOP) throw std::runtime_error("a symbolic link");
        throw std::runtime_error("cannot be read: " + plainCause(errno));
    }
    struct Closer {
        int descriptor;
        ~Closer() { close(descriptor); }
    } closer{descriptor};
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        throw std::runtime_error("not a regular file");
    // Tested before the allocation, so the limit bounds the memory used too; a file of exactly
    // `largest` bytes is accepted.
    if (static_cast<std::uintmax_t>(status.st_size) > largest)
        throw std::runtime_error("larger than " + std::to_string(largest) + " bytes");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    // Reads at most the size fstat saw. Bytes appended since are left out, and a file that has
    // shrunk ends the loop at count 0, after which resize cuts the unread tail.
    while (done < bytes.size()) {
        const ssize_t count = ::read(descriptor, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw std::runtime_error("cannot be read: " + plainCause(errno));
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

bool OpenFolder::remove(std::string_view name) const {
    const std::string file(name);
    // An entry that was already missing counts as gone. With flags 0 a subfolder is not removed,
    // and the result is false.
    return unlinkat(descriptor_, file.c_str(), 0) == 0 || errno == ENOENT;
}

}  // namespace glow
