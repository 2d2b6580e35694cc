#include "platform/hosts/posix/kept_boards_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <utility>

#include "platform/hosts/posix/board_file.h"
#include "platform/hosts/posix/environment_variable.h"
#include "platform/hosts/posix/file_writing.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/hosts/posix/local_clock.h"
#include "platform/hosts/posix/pictures_folder.h"
#include "platform/screen/screen.h"
#include "platform/script/script_writing.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBoardPrefix = "board-";
constexpr std::string_view kBoardExtension = ".png";
constexpr std::string_view kJournalPrefix = "keys-";
constexpr std::string_view kJournalExtension = ".replay";
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;
constexpr std::time_t kStalePartSeconds = 60 * 60;
// A kept board is a picture of some kilobytes; anything far larger is not one.
constexpr std::uintmax_t kLargestKeptBoard = 1024 * 1024;
// Digits of a run's sequence in its name, so that names sort as runs do.
constexpr int kSequenceDigits = 6;

bool isDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint64_t numberOf(std::string_view digits) {
    std::uint64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

std::vector<std::string_view> fieldsOf(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t dash = text.find('-', start);
        fields.push_back(text.substr(start, dash - start));
        if (dash == std::string_view::npos) return fields;
        start = dash + 1;
    }
}

// What a kept file's name says: its run, the run's sequence and the
// board's number. "000042-20261221-143205-12345-2" is board 2 of run 42;
// names of an earlier form, "20261221-143205-12345-2", have no sequence
// and come before every run that has one; any other name is a run of its
// own.
struct NameParts {
    std::string run;
    std::uint64_t sequence = 0;
    int number = 1;
};

NameParts partsOfName(std::string_view stem) {
    const std::vector<std::string_view> fields = fieldsOf(stem);
    const bool withSequence = fields.size() >= 4 && fields[1].size() == 8;
    const std::size_t runFields = withSequence ? 4 : 3;
    const bool numbered =
        fields.size() == runFields + 1 && isDigits(fields.back()) && fields.back().size() < 6;
    if ((fields.size() != runFields && !numbered) ||
        !std::all_of(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(runFields), isDigits))
        return {std::string(stem)};
    NameParts parts;
    parts.run = std::string(stem.substr(0, numbered ? stem.rfind('-') : stem.size()));
    parts.sequence = withSequence ? numberOf(fields[0]) : 0;
    parts.number = numbered ? static_cast<int>(numberOf(fields.back())) : 1;
    return parts;
}

// The part of `name` between `prefix` and `extension`, if it has both.
std::optional<std::string_view> stemOf(std::string_view name, std::string_view prefix,
                                       std::string_view extension) {
    if (name.size() <= prefix.size() + extension.size() || !name.starts_with(prefix) ||
        !name.ends_with(extension))
        return std::nullopt;
    return name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
}

std::int64_t modifiedMs(const struct stat& status) {
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
}

// Makes `folder` and the folders above it; the folder itself only for its
// owner, as state should be.
void makeFolder(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    fs::create_directories(folder.parent_path(), error);
    if (mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
        throw FileWriteError(folder.string(), errno, plainCause(errno));
}

// 0, or the errno of the failure.
int writeAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : EIO;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Whether another process (or this one, through another opening) holds the
// lock of the run whose journal this is: that run is still going.
bool journalLocked(const fs::path& journal) {
    const int descriptor = open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) return false;
    const bool locked = flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(descriptor);
    return locked;
}

// The folder locked while this lives, so that runs take their sequences one
// after another.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder)
        : descriptor_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (descriptor_ < 0) throw FileWriteError(folder.string(), errno, plainCause(errno));
        while (flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() { close(descriptor_); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int descriptor_;
};

}  // namespace

fs::path keptBoardsFolder(const std::string& stateHome, const fs::path& home) {
    const fs::path state(stateHome);
    if (state.is_absolute()) return state / "glowmarquint";
    return home / ".local" / "state" / "glowmarquint";
}

fs::path keptBoardsFolder() {
    return keptBoardsFolder(environmentVariable("XDG_STATE_HOME"),
                            PicturesFolderEnvironment::ofThisProcess().home);
}

std::vector<std::uint8_t> keptBoardBytes(const Board& board) {
    // The picture the output view shows, so that any picture viewer shows
    // the kept board too; the chunk holds the values.
    Screen screen;
    screen.enterGraphicsMode();
    screen.clearScreen();
    for (int column = 1; column <= kBoardColumns; ++column) {
        for (int row = 1; row <= kBoardRows; ++row) {
            const BoardCell& cell = board.at(column, row);
            screen.setTextColour(cell.colour);
            screen.setTextPosition(row, column);
            screen.printLine(std::string(1, static_cast<char>(cell.glyph)));
        }
    }
    return encodeScreenPng(screen, board);
}

Board readKeptBoard(const fs::path& path) {
    std::error_code error;
    if (const auto size = fs::file_size(path, error); !error && size > kLargestKeptBoard)
        throw std::runtime_error("too large for a kept board");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot be read");
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    if (file.bad()) throw std::runtime_error("cannot be read");
    if (bytes.empty()) throw std::runtime_error("the file is empty");
    // Kept boards are pictures; anything else is no board of ours.
    if (!hasPngSignature(bytes)) throw std::runtime_error("not a picture");
    return boardOfPng(bytes);
}

FolderBoardStorage::Run FolderBoardStorage::runStartingNow(const fs::path& folder) {
    const std::tm local = localTimeNow();
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &local);
    const int startOfDay =
        static_cast<int>(std::lround(static_cast<double>(localClockSeconds()) * 100)) % (24 * 60 * 60 * 100);
    return {folder, std::string(stamp.data()) + "-" + std::to_string(getpid()), startOfDay};
}

FolderBoardStorage::FolderBoardStorage(Run run) : run_(std::move(run)) {}

FolderBoardStorage::~FolderBoardStorage() {
    if (journal_ >= 0) close(journal_);
}

std::optional<fs::path> FolderBoardStorage::journalFile() const {
    if (runName_.empty()) return std::nullopt;
    return run_.folder / (std::string(kJournalPrefix) + runName_ + std::string(kJournalExtension));
}

std::vector<KeptEntry> FolderBoardStorage::entries() {
    std::vector<KeptEntry> found;
    std::map<std::string, bool> liveRuns;
    std::error_code error;
    for (fs::directory_iterator entry(run_.folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const auto stem = stemOf(name, kBoardPrefix, kBoardExtension);
        struct stat status {};
        if (!stem || lstat(entry->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        NameParts parts = partsOfName(*stem);
        const auto live = liveRuns.try_emplace(parts.run, false);
        if (live.second) {
            live.first->second = journalLocked(
                run_.folder / (std::string(kJournalPrefix) + parts.run + std::string(kJournalExtension)));
        }
        found.push_back({.id = entry->path().string(),
                         .shownPlace = entry->path().string(),
                         .run = std::move(parts.run),
                         .runSequence = parts.sequence,
                         .number = parts.number,
                         .keptAtMs = modifiedMs(status),
                         .live = live.first->second});
    }
    return found;
}

KeptRead FolderBoardStorage::read(const KeptEntry& entry) {
    try {
        return {readKeptBoard(entry.id), ""};
    } catch (const std::exception& error) {
        return {std::nullopt, error.what()};
    }
}

void FolderBoardStorage::beginRun() {
    makeFolder(run_.folder);
    const FolderLock lock(run_.folder);
    std::uint64_t sequence = 0;
    std::error_code error;
    for (fs::directory_iterator entry(run_.folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        auto stem = stemOf(name, kBoardPrefix, kBoardExtension);
        if (!stem) stem = stemOf(name, kJournalPrefix, kJournalExtension);
        if (stem) sequence = std::max(sequence, partsOfName(*stem).sequence);
    }
    for (;;) {
        std::array<char, 24> digits{};
        std::snprintf(digits.data(), digits.size(), "%0*llu", kSequenceDigits,
                      static_cast<unsigned long long>(++sequence));
        const std::string name = std::string(digits.data()) + "-" + run_.started;
        const fs::path path =
            run_.folder / (std::string(kJournalPrefix) + name + std::string(kJournalExtension));
        journal_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        kPrivateFileMode);
        if (journal_ < 0 && errno == EEXIST) continue;
        if (journal_ < 0) throw FileWriteError(path.string(), errno, plainCause(errno));
        runName_ = name;
        break;
    }
    // Held until the run ends, by the descriptor: the lock goes with the
    // process however it ends.
    while (flock(journal_, LOCK_EX) != 0 && errno == EINTR) {
    }
    unwritten_ = "# The keys of a glowmarquint run: glowmarquint-replay plays them again\n" +
                 scriptClockLine(run_.startOfDayHundredths) + unwritten_;
}

void FolderBoardStorage::writeBoard(int number, const Board& board) {
    const std::vector<std::uint8_t> bytes = keptBoardBytes(board);
    if (const auto file = boardFiles_.find(number); file != boardFiles_.end()) {
        writeFileReplacing(file->second, bytes, FileSync::toDisk);
        return;
    }
    // A new board of the run never replaces a file: where its name is
    // taken, it takes the next number's.
    const auto nameOf = [this, number](std::uint64_t attempt) {
        const std::uint64_t numbered = static_cast<std::uint64_t>(number) + attempt - 1;
        std::string name = std::string(kBoardPrefix) + runName_;
        if (numbered > 1) name += "-" + std::to_string(numbered);
        return run_.folder / (name + std::string(kBoardExtension));
    };
    boardFiles_[number] = writeNewFile(bytes, nameOf, 1, FileSync::toDisk).path;
}

void FolderBoardStorage::writeJournal() {
    if (unwritten_.empty()) return;
    if (const int error = writeAll(journal_, unwritten_); error != 0)
        throw FileWriteError(journalFile()->string(), error, plainCause(error));
    unwritten_.clear();
}

void FolderBoardStorage::keep(const KeepRequest& request) {
    try {
        if (request.board) {
            if (runName_.empty()) beginRun();
            writeBoard(request.number, *request.board);
        }
        if (!runName_.empty()) writeJournal();
        if (request.board && request.thenPrune) {
            removeStaleParts();
            pruneOldBoards();
        }
    } catch (const FileWriteError& error) {
        failure_ = KeepFailure{error.path(), error.cause()};
    } catch (const std::exception& error) {
        failure_ = KeepFailure{"", error.what()};
    }
}

std::optional<KeepFailure> FolderBoardStorage::takeFailure() { return std::exchange(failure_, std::nullopt); }

void FolderBoardStorage::journalKey(std::int64_t atHundredths, const KeyText& key) {
    unwritten_ += scriptKeyLine(atHundredths, key);
}

void FolderBoardStorage::journalBoard(std::int64_t atHundredths, const Board& board) {
    unwritten_ += scriptBoardLine(atHundredths, board);
}

void FolderBoardStorage::remove(const std::vector<KeptEntry>& entries) {
    std::set<std::string> runs;
    for (const KeptEntry& entry : entries) {
        if (entry.live) continue;
        std::error_code ignored;
        fs::remove(entry.id, ignored);
        runs.insert(entry.run);
    }
    // A journal goes with the last board of its run, unless the run goes on.
    for (const KeptEntry& left : this->entries())
        runs.erase(left.run);
    for (const std::string& run : runs) {
        const fs::path journal =
            run_.folder / (std::string(kJournalPrefix) + run + std::string(kJournalExtension));
        if (journalLocked(journal)) continue;
        std::error_code ignored;
        fs::remove(journal, ignored);
    }
}

// What a cut left of a board being written, once no run can be writing it.
void FolderBoardStorage::removeStaleParts() const {
    const std::time_t stale = std::time(nullptr) - kStalePartSeconds;
    std::error_code error;
    for (fs::directory_iterator entry(run_.folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        struct stat status {};
        if (!name.starts_with(kBoardPrefix) || name.find(".part-") == std::string::npos ||
            lstat(entry->path().c_str(), &status) != 0 || status.st_mtim.tv_sec >= stale)
            continue;
        std::error_code ignored;
        fs::remove(entry->path(), ignored);
    }
}

}  // namespace glow
