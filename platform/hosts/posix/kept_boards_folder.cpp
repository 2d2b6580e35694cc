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
#include <set>
#include <stdexcept>
#include <utility>

#include "platform/boards/board_files.h"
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
constexpr std::time_t kStalePartSeconds = 60 * 60;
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

// Whether another process (or this one, through another opening) holds the
// lock of the run whose journal this is: that run is still going.
bool journalLocked(const OpenFolder& folder, const std::string& journal) {
    const int descriptor = openat(folder.descriptor(), journal.c_str(),
                                  O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) return false;
    const bool locked = flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(descriptor);
    return locked;
}

std::string journalOf(const std::string& run) {
    return std::string(kJournalPrefix) + run + std::string(kJournalExtension);
}

// The empty file that says the host has told its news here.
std::string newsMark(const std::string& host) { return "started-" + host; }

// The folder locked while this lives, so that runs take their sequences one
// after another.
class FolderLock {
public:
    explicit FolderLock(const OpenFolder& folder) : descriptor_(folder.descriptor()) {
        while (flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() { flock(descriptor_, LOCK_UN); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int descriptor_;
};

// A kept board file's bytes read back.
Board keptBoardOf(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) throw std::runtime_error("the file is empty");
    // Kept boards are pictures; anything else is no board of ours.
    if (!hasPngSignature(bytes)) throw std::runtime_error("not a picture");
    return boardOfPng(bytes);
}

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
    const std::vector<std::uint8_t> bytes = readWholeFile(path, kLargestBoardFile);
    if (bytes.size() > kLargestBoardFile) throw std::runtime_error("too large for a kept board");
    return keptBoardOf(bytes);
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
    if (journalLock_ >= 0) close(journalLock_);
}

const OpenFolder* FolderBoardStorage::folder(bool make) {
    if (!folder_) folder_ = OpenFolder::ofUserAlone(run_.folder, make);
    return folder_ ? &*folder_ : nullptr;
}

std::optional<KeepFailure> FolderBoardStorage::refusal() {
    try {
        folder(false);
    } catch (const FileWriteError& refused) {
        return KeepFailure{refused.path(), refused.cause()};
    }
    return std::nullopt;
}

std::optional<fs::path> FolderBoardStorage::journalFile() const {
    if (runName_.empty()) return std::nullopt;
    return run_.folder / journalOf(runName_);
}

std::vector<KeptEntry> FolderBoardStorage::entries() {
    std::vector<KeptEntry> found;
    const OpenFolder* kept = nullptr;
    try {
        kept = folder(false);
    } catch (const FileWriteError&) {
        return found;  // refused: nothing there is ours to offer
    }
    if (kept == nullptr) return found;
    std::map<std::string, bool> liveRuns;
    for (OpenFolder::Entry& entry : kept->entries()) {
        const auto stem = stemOf(entry.name, kBoardPrefix, kBoardExtension);
        if (!stem || !entry.regularFile) continue;
        NameParts parts = partsOfName(*stem);
        const auto live = liveRuns.try_emplace(parts.run, false);
        if (live.second) live.first->second = journalLocked(*kept, journalOf(parts.run));
        found.push_back({.id = entry.name,
                         .shownPlace = kept->pathOf(entry.name).string(),
                         .run = std::move(parts.run),
                         .runSequence = parts.sequence,
                         .number = parts.number,
                         .keptAtMs = static_cast<std::int64_t>(entry.modified) * 1000 +
                                     entry.modifiedNanoseconds / 1'000'000,
                         .live = live.first->second});
    }
    return found;
}

KeptRead FolderBoardStorage::read(const KeptEntry& entry) {
    try {
        const OpenFolder* kept = folder(false);
        if (kept == nullptr) return {std::nullopt, "no such file"};
        return {keptBoardOf(kept->read(entry.id, kLargestBoardFile)), ""};
    } catch (const std::exception& error) {
        return {std::nullopt, error.what()};
    }
}

std::string FolderBoardStorage::keptKeys(const KeptEntry& entry) {
    // A day's keys and boards are some megabytes; a larger journal is none
    // of ours and its run's board comes back as one step.
    constexpr std::size_t kLargestJournal = 16 * 1024 * 1024;
    try {
        const OpenFolder* kept = folder(false);
        if (kept == nullptr) return {};
        const std::vector<std::uint8_t> bytes = kept->read(journalOf(entry.run), kLargestJournal);
        return {bytes.begin(), bytes.end()};
    } catch (const std::exception&) {
        return {};
    }
}

void FolderBoardStorage::beginRun() {
    const OpenFolder& kept = *folder(true);
    const FolderLock lock(kept);
    std::uint64_t sequence = 0;
    for (const OpenFolder::Entry& entry : kept.entries()) {
        auto stem = stemOf(entry.name, kBoardPrefix, kBoardExtension);
        if (!stem) stem = stemOf(entry.name, kJournalPrefix, kJournalExtension);
        if (stem) sequence = std::max(sequence, partsOfName(*stem).sequence);
    }
    const std::string header = "# The keys of a glowmarquint run: glowmarquint-replay plays them again\n" +
                               scriptClockLine(run_.startOfDayHundredths);
    for (;;) {
        std::array<char, 24> digits{};
        std::snprintf(digits.data(), digits.size(), "%0*llu", kSequenceDigits,
                      static_cast<unsigned long long>(++sequence));
        const std::string name = std::string(digits.data()) + "-" + run_.started;
        try {
            appendToFileIn(kept, journalOf(name), header, true);
        } catch (const FileWriteError& error) {
            if (error.errorNumber() == EEXIST) continue;
            // Made but not written: the next try takes the same name.
            kept.remove(journalOf(name));
            throw;
        }
        runName_ = name;
        break;
    }
    // Held until the run ends, by the descriptor: the lock goes with the
    // process however it ends.
    journalLock_ = openat(kept.descriptor(), journalOf(runName_).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (journalLock_ >= 0) {
        while (flock(journalLock_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

void FolderBoardStorage::writeBoard(int number, const Board& board) {
    const std::vector<std::uint8_t> bytes = keptBoardBytes(board);
    const OpenFolder& kept = *folder(true);
    if (const auto file = boardFiles_.find(number); file != boardFiles_.end()) {
        replaceFileIn(kept, file->second, bytes, FileSync::toDisk);
        return;
    }
    // A new board of the run never replaces a file: where its name is
    // taken, it takes the next number's.
    const auto nameOf = [this, number](std::uint64_t attempt) {
        const std::uint64_t numbered = static_cast<std::uint64_t>(number) + attempt - 1;
        std::string name = std::string(kBoardPrefix) + runName_;
        if (numbered > 1) name += "-" + std::to_string(numbered);
        return fs::path(name + std::string(kBoardExtension));
    };
    boardFiles_[number] = writeNewFileIn(kept, bytes, nameOf, 1, FileSync::toDisk).path.filename().string();
}

void FolderBoardStorage::writeJournal() {
    if (unwritten_.empty()) return;
    appendToFileIn(*folder(true), journalOf(runName_), unwritten_, false);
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

void FolderBoardStorage::journalGesture(std::int64_t atHundredths, const Gesture& gesture) {
    unwritten_ += scriptGestureLine(atHundredths, gesture);
}

void FolderBoardStorage::remove(const std::vector<KeptEntry>& entries) {
    if (!folder_) return;
    const OpenFolder& kept = *folder_;
    std::set<std::string> runs;
    for (const KeptEntry& entry : entries) {
        if (entry.live) continue;
        kept.remove(entry.id);
        runs.insert(entry.run);
    }
    // A journal goes with the last board of its run, unless the run goes on.
    for (const KeptEntry& left : this->entries())
        runs.erase(left.run);
    for (const std::string& run : runs) {
        if (!journalLocked(kept, journalOf(run))) kept.remove(journalOf(run));
    }
}

bool FolderBoardStorage::newsTold(const std::string& host) {
    try {
        const OpenFolder* kept = folder(false);
        if (kept == nullptr) return false;  // no folder yet: nothing was ever told here
        struct stat mark {};
        return fstatat(kept->descriptor(), newsMark(host).c_str(), &mark, AT_SYMLINK_NOFOLLOW) == 0 ||
               errno != ENOENT;
    } catch (const FileWriteError&) {
        return true;
    }
}

void FolderBoardStorage::rememberNewsTold(const std::string& host) {
    try {
        const OpenFolder* kept = folder(true);
        if (kept == nullptr) return;
        const int file = openat(kept->descriptor(), newsMark(host).c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file >= 0) close(file);  // else there already, or nowhere to remember it
    } catch (const FileWriteError&) {
        // A folder refused keeps nothing, this neither.
    }
}

// What a cut left of a board being written, once no run can be writing it.
void FolderBoardStorage::removeStaleParts() const {
    const std::time_t stale = std::time(nullptr) - kStalePartSeconds;
    for (const OpenFolder::Entry& entry : folder_->entries()) {
        if (entry.name.starts_with(kBoardPrefix) && entry.name.find(".part-") != std::string::npos &&
            entry.modified < stale)
            folder_->remove(entry.name);
    }
}

}  // namespace glow
