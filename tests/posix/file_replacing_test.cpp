// Replacing a file that is there: it stays what it was (owner, group, mode,
// its other names), whatever way leads to it, and never becomes readable by
// more people than before.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/hosts/posix/file_writing.h"
#include "tests/posix/temporary_folder.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

struct stat statusOf(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(stat(file.c_str(), &status), 0) << file;
    return status;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// An owner and group that are neither root's nor this process's.
constexpr uid_t kOtherUser = 4321;
constexpr gid_t kOtherGroup = 1234;

TEST(ReplacingAFile, KeepsItsOwnerGroupModeAndOtherNames) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
    const TemporaryFolder folder;
    struct Case {
        const char* name;
        mode_t mode;
        mode_t modeAfter;
        bool throughLink;
        bool hardLinked;
    };
    const Case cases[] = {
        {"private", 0600, 0600, false, false},
        {"group-readable", 0640, 0640, false, false},
        // The way /etc/shadow was replaced by a world-readable file.
        {"through-a-link", 0640, 0640, true, false},
        {"hard-linked", 0604, 0604, false, true},
        // A write by anyone but root drops these bits too.
        {"set-id", 06755, 0755, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder.path() / c.name;
        std::ofstream(file) << "old";
        ASSERT_EQ(chown(file.c_str(), kOtherUser, kOtherGroup), 0);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        const fs::path other = folder.path() / (std::string(c.name) + "-other");
        if (c.throughLink) fs::create_symlink(file, other);
        if (c.hardLinked) fs::create_hard_link(file, other);

        writeFileReplacing(c.throughLink ? other : file, bytesOf("new"));
        EXPECT_EQ(contentsOf(file), "new");
        const struct stat after = statusOf(file);
        EXPECT_EQ(after.st_mode & 07777, c.modeAfter) << std::oct << (after.st_mode & 07777);
        EXPECT_EQ(after.st_uid, kOtherUser);
        EXPECT_EQ(after.st_gid, kOtherGroup);
        if (c.throughLink) {
            EXPECT_TRUE(fs::is_symlink(other));
        }
        if (c.hardLinked) {
            EXPECT_EQ(contentsOf(other), "new");
            EXPECT_EQ(after.st_ino, statusOf(other).st_ino);
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 7) << "a part file was left";
}

// A user who may write a file but not give a new one its owner: the file
// itself is written, and stays its owner's.
TEST(ReplacingAFile, ThatAnotherUserOwnsWritesItInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "writing as another user needs root";
    const TemporaryFolder folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 01777), 0);
    const fs::path file = folder.path() / "shared.png";
    std::ofstream(file) << "the owner's";
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 1;
        if (setgid(kOtherGroup) == 0 && setuid(kOtherUser) == 0) {
            try {
                writeFileReplacing(file, bytesOf("new"));
                status = 0;
            } catch (const FileWriteError&) {
                status = 2;
            }
        }
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(contentsOf(file), "new");
    const struct stat after = statusOf(file);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
}

}  // namespace
}  // namespace glow
