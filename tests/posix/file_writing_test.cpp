// Saving pictures on file systems that lack what the usual way of writing a
// file safely needs. They are mounted for the test, which needs root and a
// machine that lets it mount; elsewhere the tests are skipped and say why.

#include "platform/hosts/posix/file_writing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/hosts/posix/indexed_png.h"
#include "platform/hosts/posix/picture_saving.h"
#include "tests/posix/temporary_folder.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs `command` in a shell; false with its first line of error output in
// `errors` when it fails.
bool run(const std::string& command, const fs::path& errorFile, std::string& errors) {
    if (std::system(("{ " + command + "; } >/dev/null 2>" + quoted(errorFile)).c_str()) == 0) return true;
    std::ifstream file(errorFile);
    std::getline(file, errors);
    if (errors.empty()) errors = "exit status not 0";
    return false;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string contentsOf(const fs::path& file) {
    std::ifstream stream(file);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// A file system of its own, mounted on a fresh folder for as long as it lives.
class MountedFileSystem {
public:
    // `commands`: shell commands with IMAGE and FOLDER to make the image and
    // mount it.
    explicit MountedFileSystem(const std::string& commands) {
        if (geteuid() != 0) {
            unavailable_ = "mounting a file system needs root";
            return;
        }
        fs::create_directory(mountPoint());
        std::string script = commands;
        for (const auto& [word, path] :
             {std::pair{"IMAGE", work_.path() / "image"}, {"FOLDER", mountPoint()}}) {
            for (std::size_t at = script.find(word); at != std::string::npos; at = script.find(word, at))
                script.replace(at, std::string_view(word).size(), quoted(path));
        }
        std::string errors;
        if (!run(script, work_.path() / "errors", errors)) {
            unavailable_ = "cannot mount it here: " + errors;
            return;
        }
        mounted_ = true;
    }
    ~MountedFileSystem() {
        std::string errors;
        if (mounted_ && !run("umount " + quoted(mountPoint()), work_.path() / "errors", errors))
            ADD_FAILURE() << "cannot unmount " << mountPoint() << ": " << errors;
    }
    MountedFileSystem(const MountedFileSystem&) = delete;
    MountedFileSystem& operator=(const MountedFileSystem&) = delete;

    // Why it could not be mounted; empty when it is.
    const std::string& unavailable() const { return unavailable_; }
    fs::path mountPoint() const { return work_.path() / "mounted"; }

private:
    TemporaryFolder work_;
    std::string unavailable_;
    bool mounted_ = false;
};

// Fills the file system holding `file` to the last byte.
void fill(const fs::path& file) {
    const int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0);
    const std::vector<char> chunk(65536, 'x');
    for (std::size_t size = chunk.size(); size > 0; size /= 2) {
        while (write(descriptor, chunk.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    close(descriptor);
}

struct WithoutHardLinks {
    const char* name;
    const char* commands;
};

void PrintTo(const WithoutHardLinks& kind, std::ostream* out) { *out << kind.name; }

class PicturesWithoutHardLinks : public ::testing::TestWithParam<WithoutHardLinks> {};

// FAT and exFAT, as on most USB sticks: no hard links, and through FUSE no
// rename that refuses to replace either.
INSTANTIATE_TEST_SUITE_P(
    FileSystems, PicturesWithoutHardLinks,
    ::testing::Values(
        WithoutHardLinks{"vfat",
                         "truncate -s 4M IMAGE && mkfs.vfat IMAGE && mount -o loop -t vfat IMAGE FOLDER"},
        WithoutHardLinks{"exfat_fuse",
                         "truncate -s 4M IMAGE && mkfs.exfat IMAGE && device=$(losetup -f --show IMAGE) && "
                         "{ mount.exfat-fuse \"$device\" FOLDER; status=$?; losetup -d \"$device\"; "
                         "exit $status; }"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(PicturesWithoutHardLinks, AreSavedWholeAndNeverReplaceAFile) {
    const MountedFileSystem mounted(GetParam().commands);
    if (!mounted.unavailable().empty()) GTEST_SKIP() << GetParam().name << ": " << mounted.unavailable();
    const fs::path folder = mounted.mountPoint();
    std::tm time{};
    PictureSaver saver({[&mounted] { return mounted.mountPoint(); }, [&time] { return time; }});
    Screen screen;
    screen.enterGraphicsMode();
    screen.printLine("On a stick");

    std::ofstream(folder / pictureFileName(time)) << "kept";
    const SaveResult first = saver.save(screen);
    ASSERT_EQ(first.outcome, SaveResult::Outcome::saved) << first.notice().text();
    EXPECT_EQ(first.path, folder / pictureFileName(time, 2));
    const IndexedImage picture = readIndexedPng(first.path.string());
    EXPECT_TRUE(std::equal(picture.pixels.begin(), picture.pixels.end(), screen.pixels().begin(),
                           screen.pixels().end()));
    screen.printLine("again");
    const SaveResult second = saver.save(screen);
    EXPECT_EQ(second.path, folder / pictureFileName(time, 3)) << second.notice().text();
    const std::vector<std::string> pictures{pictureFileName(time, 2), pictureFileName(time, 3),
                                            pictureFileName(time)};
    EXPECT_EQ(namesIn(folder), pictures);
    EXPECT_EQ(contentsOf(folder / pictureFileName(time)), "kept");

    // A snapshot replaces its file in one step there too.
    writeFileReplacing(folder / pictureFileName(time), encodeScreenPng(screen));
    const IndexedImage replaced = readIndexedPng((folder / pictureFileName(time)).string());
    EXPECT_TRUE(std::equal(replaced.pixels.begin(), replaced.pixels.end(), screen.pixels().begin(),
                           screen.pixels().end()));
    EXPECT_EQ(namesIn(folder), pictures);

    // Full: the notice says so and nothing is left behind.
    fill(folder / "filler");
    const std::vector<std::string> before = namesIn(folder);
    screen.printLine("no room");
    const SaveResult full = saver.save(screen);
    EXPECT_EQ(full.notice().text(), "Picture not saved: cannot create files in " + folder.string() +
                                        " (no space left on the device)");
    EXPECT_EQ(namesIn(folder), before);
}

TEST(PicturesOnAReadOnlyFileSystem, AreRefusedInPlainWords) {
    const MountedFileSystem mounted("mount -t tmpfs -o ro,size=1M tmpfs FOLDER");
    if (!mounted.unavailable().empty()) GTEST_SKIP() << "tmpfs: " << mounted.unavailable();
    const fs::path folder = mounted.mountPoint();
    PictureSaver saver({[&mounted] { return mounted.mountPoint(); }, [] { return std::tm{}; }});
    Screen screen;
    screen.enterGraphicsMode();
    EXPECT_EQ(saver.save(screen).notice().text(), "Picture not saved: cannot create files in " +
                                                      folder.string() + " (the file system is read-only)");
    try {
        writeFileReplacing(folder / "snapshot.png", encodeScreenPng(screen));
        ADD_FAILURE() << "a snapshot was written on a read-only file system";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write " + (folder / "snapshot.png").string() + ": the file system is read-only");
    }
}

}  // namespace
}  // namespace glow
