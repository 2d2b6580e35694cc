/*
 * Keeps a run's board and the script of its keys on disk, and brings an earlier kept board back.
 * HostBoardKeeping gathers key lines and, when a write is due, hands them with the board to
 * Writer, whose thread lets BoardKeeper write the files. One mutex guards what is handed over, and
 * the keeper belongs to the thread while it writes. The host's thread reaches the keeper through
 * withKeeper(), which waits for pending writes first. start() comes before the other calls, and
 * finish() stops the thread and writes the last board.
 */
#include "platform/hosts/posix/board_keeping.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/boards/board_files.h"
#include "platform/boards/kept_time.h"
#include "platform/hosts/posix/board_file.h"
#include "platform/hosts/posix/environment_variable.h"
#include "platform/hosts/posix/file_writing.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/hosts/posix/local_clock.h"
#include "platform/hosts/posix/open_folder.h"
#include "platform/hosts/posix/picture_saving.h"
#include "platform/hosts/posix/pictures_folder.h"
#include "platform/screen/screen.h"
#include "platform/script/script_writing.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBoardPrefix = "board-";
constexpr std::string_view kBoardExtension = ".png";
constexpr std::string_view kScriptPrefix = "keys-";
constexpr std::string_view kScriptExtension = ".replay";
constexpr auto kKeepingInterval = std::chrono::seconds(1);
constexpr std::time_t kStalePartSeconds = 60 * 60;
// A kept board is a picture of some kilobytes; anything far larger is not one.
constexpr std::string_view kEllipsis = "...";

bool isBlank(const Board& board) { return board == Board{}; }

// The kept boards in `folder`, the newest first; boards kept in one second
// in order by the time within it. A symbolic link is none.
std::vector<OpenFolder::Entry> boardFiles(const OpenFolder& folder) {
    std::vector<OpenFolder::Entry> found;
    for (OpenFolder::Entry& entry : folder.entries()) {
        if (entry.regularFile && entry.name.starts_with(kBoardPrefix) &&
            entry.name.ends_with(kBoardExtension))
            found.push_back(std::move(entry));
    }
    std::sort(found.begin(), found.end(), [](const OpenFolder::Entry& a, const OpenFolder::Entry& b) {
        if (a.modified != b.modified) return a.modified > b.modified;
        if (a.modifiedNanoseconds != b.modifiedNanoseconds)
            return a.modifiedNanoseconds > b.modifiedNanoseconds;
        // Equal times fall back on the name, so which boards count as newest does not depend on
        // the order the folder lists them in.
        return a.name > b.name;
    });
    return found;
}

// The run a board or script file belongs to: "20261221-143205-12345" of
// "board-20261221-143205-12345-2.png".
std::string runOfFile(const std::string& name, std::string_view prefix, std::string_view extension) {
    // The prefix ends in a dash and the extension begins with a dot, so in a name that has both
    // they cannot overlap and the length cannot go below zero.
    std::string run = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    std::size_t dashes = 0;
    for (std::size_t at = 0; at < run.size(); ++at) {
        // A run's name has two dashes, between date, time and process number; a third begins the
        // number of a later board. Without a third the whole text is the run.
        if (run[at] == '-' && ++dashes == 3) return run.substr(0, at);
    }
    return run;
}

// The first `count` characters of UTF-8 `text`.
std::string firstCharacters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. The loop stops at
        // the first byte of the character after the last one wanted, so none is cut in half.
        if ((static_cast<unsigned char>(text[end]) & 0xc0) != 0x80 && seen++ == count) break;
    }
    return std::string(text.substr(0, end));
}

std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xc0) != 0x80;
    }));
}

// The last `count` characters of UTF-8 `text`.
std::string lastCharacters(std::string_view text, std::size_t count) {
    const std::size_t total = characterCount(text);
    if (total <= count) return std::string(text);
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        // For the last 3 of 10 characters this stops with seen at 7, on the first byte of the
        // eighth.
        if ((static_cast<unsigned char>(text[at]) & 0xc0) != 0x80 && seen++ == total - count) break;
    }
    return std::string(text.substr(at));
}

// `before` PATH `after` in `room` characters: the path loses its leading
// folders first, then the whole text its end.
std::string fitAroundPath(const std::string& before, const std::string& path, const std::string& after,
                          std::size_t room) {
    std::string whole = before + path + after;
    if (characterCount(whole) <= room) return whole;
    constexpr std::size_t kShortestPathShown = 16;
    // With 10 characters before, none after, a path of 40 and room for 40, fixed is 13 and the
    // path keeps its last 27: 10 + 3 + 27 = 40. With room below 13 + 16 = 29 the whole text is cut
    // at its end instead.
    const std::size_t fixed = characterCount(before) + characterCount(after) + kEllipsis.size();
    if (!path.empty() && room >= fixed + std::min(kShortestPathShown, characterCount(path)))
        return before + std::string(kEllipsis) + lastCharacters(path, room - fixed) + after;
    // No room for the dots and any text beside them, so the dots are left out.
    if (room <= kEllipsis.size()) return firstCharacters(whole, room);
    return firstCharacters(whole, room - kEllipsis.size()) + std::string(kEllipsis);
}

KeepingNotice noticeAroundPath(const std::string& before, const std::string& path, const std::string& after) {
    // The function holds its own copies of the three texts, so the notice can be fitted to a width
    // after the caller's strings are gone.
    return {before + path + after,
            [before, path, after](std::size_t room) { return fitAroundPath(before, path, after, room); }};
}

KeepingNotice plainNotice(const std::string& text) {
    return {text, [text](std::size_t room) { return fitAroundPath(text, "", "", room); }};
}

// "Ctrl+O brings back the board of 21 Dec 14:32", and where a newer kept
// board is damaged, which file that is.
KeepingNotice offerNotice(const std::string& opening, const KeptBoardChoice& choice) {
    // The caller must have a board or a damaged file in `choice`: without a damaged one, the board
    // is read here unchecked.
    if (!choice.damaged) return plainNotice(opening + keptTimeText(choice.board->keptAt));
    if (!choice.board) {
        return noticeAroundPath("A kept board is damaged (" + choice.damaged->cause + "), left as it is: ",
                                shownName(choice.damaged->path.string()), "");
    }
    return noticeAroundPath(opening + keptTimeText(choice.board->keptAt) + "; damaged, left as it is: ",
                            shownName(choice.damaged->path.string()), "");
}

// "Boards are not kept in FOLDER: the folder is open to other users (mode 0777)"
KeepingNotice refusalNotice(const FileWriteError& refused) {
    return noticeAroundPath("Boards are not kept in ", shownName(refused.path()), ": " + refused.cause());
}

// The process number tells apart two runs begun in the same second. runOfFile() counts on the two
// dashes in this name.
std::string runNameNow() {
    const std::tm local = localTimeNow();
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &local);
    return std::string(stamp.data()) + "-" + std::to_string(getpid());
}

int startOfDayNow() {
    // Rounds, since cutting could lose a hundredth to the binary fraction. Just before midnight
    // rounding can reach 8640000, which the remainder turns into 0.
    return static_cast<int>(std::lround(static_cast<double>(localClockSeconds()) * 100)) %
           (24 * 60 * 60 * 100);
}

// A kept board file's bytes read back.
Board keptBoardOf(const std::vector<std::uint8_t>& bytes) {
    // An empty file gets a cause of its own; the signature test would only call it no picture.
    if (bytes.empty()) throw std::runtime_error("the file is empty");
    // Kept boards are pictures; anything else is no board of ours.
    if (!hasPngSignature(bytes)) throw std::runtime_error("not a picture");
    return boardOfPng(bytes);
}

}  // namespace

fs::path keptBoardsFolder(const std::string& stateHome, const fs::path& home) {
    const fs::path state(stateHome);
    // A relative path would change with the current folder, so only an absolute one is used: "/s"
    // gives "/s/glowmarquint".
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
            // The row comes first here, while board.at() takes the column first.
            screen.setTextPosition(row, column);
            screen.printLine(std::string(1, static_cast<char>(cell.glyph)));
        }
    }
    return encodeScreenPng(screen, board);
}

Board readKeptBoard(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = readWholeFile(path, kLargestBoardFile);
    // readWholeFile() gives one byte past the limit for a longer file, and that byte is what this
    // test sees.
    if (bytes.size() > kLargestBoardFile) throw std::runtime_error("too large for a kept board");
    return keptBoardOf(bytes);
}

BoardKeeper::BoardKeeper(Run run) : run_(std::move(run)) {}

const OpenFolder* BoardKeeper::folder(bool make) {
    // Once opened, the folder is held for the keeper's life. While folder_ is empty each call
    // tries again, so a folder made later is still found.
    if (!folder_) folder_ = OpenFolder::ofUserAlone(run_.folder, make);
    return folder_ ? &*folder_ : nullptr;
}

std::optional<FileWriteError> BoardKeeper::refusal() {
    try {
        // Opens the folder without asking for it to be made, only to learn whether that is
        // refused. A folder already held is not checked again.
        folder(false);
    } catch (const FileWriteError& refused) {
        return refused;
    }
    return std::nullopt;
}

KeptBoardChoice BoardKeeper::newest(const Board& unlike) {
    KeptBoardChoice choice;
    choice.refused = refusal();
    const OpenFolder* kept = choice.refused ? nullptr : folder(false);
    if (kept == nullptr) return choice;
    for (const OpenFolder::Entry& entry : boardFiles(*kept)) {
        const fs::path path = kept->pathOf(entry.name);
        try {
            Board board = keptBoardOf(kept->read(entry.name, kLargestBoardFile));
            // A board equal to `unlike` would change nothing for the user, and a blank one has
            // nothing to bring back, so the search goes on to older files.
            if (board == unlike || isBlank(board)) continue;
            choice.board = KeptBoard{path, entry.modified, board};
            return choice;
        } catch (const std::exception& error) {
            // Files come newest first, so the one remembered is the newest damaged board, and it
            // is newer than a sound board found after it.
            if (!choice.damaged) choice.damaged = DamagedBoard{path, entry.modified, error.what()};
        }
    }
    return choice;
}

bool BoardKeeper::keep(const Board& board) {
    bool wrote = false;
    // kept_ is empty before the first write, and an empty optional differs from any board. A blank
    // board is passed over, so the file goes on holding the last board with something on it.
    if (!isBlank(board) && board != kept_) {
        writeBoard(board);
        wrote = true;
    }
    // Until the run has a board file its lines wait in unwritten_, so a run that never had
    // anything on its board leaves no script.
    if (boardFile_ && !unwritten_.empty()) {
        appendScript();
        wrote = true;
    }
    return wrote;
}

void BoardKeeper::writeBoard(const Board& board) {
    const std::vector<std::uint8_t> bytes = keptBoardBytes(board);
    const OpenFolder& kept = *folder(true);
    if (boardFile_) {
        replaceFileIn(kept, boardFile_->filename().string(), bytes, FileSync::toDisk);
    } else {
        const bool first = boardFiles_ == 0;
        const auto nameOf = [this](std::uint64_t attempt) {
            std::string name = std::string(kBoardPrefix) + run_.name;
            if (attempt > 1) name += "-" + std::to_string(attempt);
            return fs::path(name + std::string(kBoardExtension));
        };
        // The first board begins at attempt 1, "board-RUN.png". After startNewBoardFile()
        // boardFiles_ is 1, so the next begins at attempt 2, "board-RUN-2.png". The attempt that
        // was used is stored, and later boards count on from it.
        const NewFile made = writeNewFileIn(kept, bytes, nameOf, static_cast<std::uint64_t>(boardFiles_) + 1,
                                            FileSync::toDisk);
        boardFile_ = made.path;
        boardFiles_ = static_cast<int>(made.attempt);
        // Done once a run, and after boardFile_ is set, which removeOldBoards() needs to spare the
        // new file.
        if (first) removeOldBoards();
    }
    // Set last: if a write above throws, kept_ still differs from the board and the next keep()
    // tries again.
    kept_ = board;
}

void BoardKeeper::appendScript() {
    const OpenFolder& kept = *folder(true);
    if (!scriptFile_) {
        const std::string name = std::string(kScriptPrefix) + run_.name + std::string(kScriptExtension);
        const std::string header =
            "# The keys of a glowmarquint run: glowmarquint-replay plays them again\n" +
            scriptClockLine(run_.startOfDayHundredths);
        appendToFileIn(kept, name, header, true);
        // Set once the header is written, so later calls append only key lines.
        scriptFile_ = kept.pathOf(name);
    }
    appendToFileIn(kept, scriptFile_->filename().string(), unwritten_, false);
    // Cleared only after the append returned; if it throws, the lines stay for the next keep().
    unwritten_.clear();
}

void BoardKeeper::recordKey(std::int64_t atHundredths, const KeyText& key) {
    if (!key.empty()) unwritten_ += scriptKeyLine(atHundredths, key);
}

void BoardKeeper::startNewBoardFile() {
    if (!boardFile_) return;
    boardFile_.reset();
    // Emptied so that the next board is written even if it equals the last one. boardFiles_ stays,
    // so the numbering goes on.
    kept_.reset();
}

void BoardKeeper::removeOldBoards() const {
    // Read unchecked: writeBoard() has opened the folder before it calls this.
    const OpenFolder& kept = *folder_;
    // What a cut left of a board being written, once no run can be writing it.
    const std::time_t stale = std::time(nullptr) - kStalePartSeconds;
    for (const OpenFolder::Entry& entry : kept.entries()) {
        if (entry.name.starts_with(kBoardPrefix) && entry.name.find(".part-") != std::string::npos &&
            entry.modified < stale)
            kept.remove(entry.name);
    }
    const std::vector<OpenFolder::Entry> boards = boardFiles(kept);
    // The loop over runsLeft reads the first mostBoardsKept entries, so there must be at least
    // that many.
    if (boards.size() <= run_.mostBoardsKept) return;
    for (std::size_t at = run_.mostBoardsKept; at < boards.size(); ++at) {
        // This run's own board stays even where newer boards of other runs fill the limit.
        if (kept.pathOf(boards[at].name) != boardFile_) kept.remove(boards[at].name);
    }
    // A script goes with the last board of its run.
    std::vector<std::string> runsLeft;
    for (std::size_t at = 0; at < run_.mostBoardsKept; ++at)
        runsLeft.push_back(runOfFile(boards[at].name, kBoardPrefix, kBoardExtension));
    for (const OpenFolder::Entry& entry : kept.entries()) {
        if (!entry.name.starts_with(kScriptPrefix) || !entry.name.ends_with(kScriptExtension)) continue;
        const std::string run = runOfFile(entry.name, kScriptPrefix, kScriptExtension);
        // The script of this run stays in any case; that of another run stays while one of the
        // newest boards belongs to it.
        if (run == run_.name || std::find(runsLeft.begin(), runsLeft.end(), run) != runsLeft.end()) continue;
        kept.remove(entry.name);
    }
}

// The keeper on a thread of its own: the host hands it a board and the
// script's lines, and goes on at once.
struct HostBoardKeeping::Writer {
    explicit Writer(BoardKeeper::Run run) : keeper(std::move(run)) {
        // The thread takes no signals: they go to the host's threads, which
        // must see them interrupt their waits and writes.
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        // A new thread inherits the signal mask of the one that makes it, so signals are blocked
        // just for the creation. The host's mask is put back on both ways out, or the host would
        // stay deaf to signals.
        pthread_sigmask(SIG_SETMASK, &all, &before);
        try {
            thread = std::thread([this] { writeWhatComes(); });
        } catch (...) {
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
            throw;
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    ~Writer() { stop(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void hand(const Board& board, const std::string& lines) {
        {
            const std::lock_guard lock(mutex);
            // A board not yet picked up is replaced, since only the latest state is to be kept,
            // while the lines are added up so that no key drops out of the script.
            handed = board;
            handedLines += lines;
        }
        wake.notify_one();
    }

    std::optional<std::string> takeFailure() {
        const std::lock_guard lock(mutex);
        std::optional<std::string> taken = std::move(failure);
        // An optional moved from still counts as holding a value, so without the reset the same
        // failure would be taken again.
        failure.reset();
        return taken;
    }

    // Runs `work` on the keeper once what was handed over is written.
    template <typename Work>
    auto withKeeper(Work&& work) {
        std::unique_lock lock(mutex);
        // The work then runs with the mutex held, so the thread cannot pick up a board meanwhile.
        // It must not call back into the Writer, whose methods lock the same mutex.
        written.wait(lock, [this] { return !writing && !handed; });
        return work(keeper);
    }

    void stop() {
        {
            const std::lock_guard lock(mutex);
            quit = true;
        }
        wake.notify_one();
        // Both finish() and the destructor come here; the second call finds nothing left to join.
        if (thread.joinable()) thread.join();
    }

    void writeWhatComes() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return handed || quit; });
            // quit ends the loop only when no board is waiting, so one handed over before stop()
            // is still written.
            if (!handed) return;
            const Board board = *handed;
            handed.reset();
            keeper.recordLines(handedLines);
            handedLines.clear();
            writing = true;
            // The files are written without the lock, so hand() need not wait for the disk.
            // `writing` keeps withKeeper() away from the keeper until the lock is held again.
            lock.unlock();
            std::optional<std::string> failed;
            try {
                keeper.keep(board);
            } catch (const std::exception& error) {
                failed = error.what();
            }
            lock.lock();
            writing = false;
            if (failed) failure = std::move(failed);
            written.notify_all();
        }
    }

    // The keeper is the thread's while `writing`; else whoever holds the mutex.
    BoardKeeper keeper;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable written;
    std::optional<Board> handed;
    std::string handedLines;
    std::optional<std::string> failure;
    bool writing = false;
    bool quit = false;
    std::thread thread;
};

HostBoardKeeping::HostBoardKeeping() = default;
// Defined here, where Writer is a complete type, as the destruction of its unique_ptr needs.
HostBoardKeeping::~HostBoardKeeping() = default;

void HostBoardKeeping::start(BoardHandling handling) {
    start(std::move(handling), keptBoardsFolder(), environmentVariable("GLOWMARQUINT_KEEPING") != "off");
}

void HostBoardKeeping::start(BoardHandling handling, const fs::path& folder, bool keeping) {
    view_ = std::move(handling.view);
    opened_ = std::move(handling.opened);
    // The zero of the times in the script. nextKeep_ starts at the same moment, so the first key
    // makes a write due at once.
    started_ = Clock::now();
    nextKeep_ = started_;
    if (keeping) writer_ = std::make_unique<Writer>(BoardKeeper::Run{folder, runNameNow(), startOfDayNow()});
    // A board opened from a file comes before the offer of a kept one: with both, only the opening
    // is told.
    if (opened_) {
        startNotice_ =
            noticeAroundPath("Opened ", shownName(opened_->name), openedNoticeEnd(opened_->note, true));
    } else if (writer_) {
        const KeptBoardChoice choice =
            writer_->withKeeper([](BoardKeeper& keeper) { return keeper.newest(Board{}); });
        if (choice.refused) {
            startNotice_ = refusalNotice(*choice.refused);
        } else if (choice.board || choice.damaged) {
            startNotice_ = offerNotice("Ctrl+O brings back the board of ", choice);
        }
    }
}

// A failure said once, and the board tried again a second later.
std::optional<KeepingNotice> HostBoardKeeping::failureNotice(std::optional<std::string> failure) {
    if (!failure) {
        lastFailure_.clear();
        return std::nullopt;
    }
    // The board handed over did not reach the disk, so it is due again even if no key follows.
    keysSinceKeep_ = true;
    if (*failure == lastFailure_) return std::nullopt;
    lastFailure_ = *failure;
    return plainNotice("Board not kept: " + *failure);
}

std::optional<KeepingNotice> HostBoardKeeping::keepIfDue() {
    if (!writer_ || !view_) return std::nullopt;
    std::optional<KeepingNotice> notice;
    // Taken before the test below, so that a failed write can be tried again in this same call.
    if (auto failure = writer_->takeFailure()) notice = failureNotice(std::move(failure));
    const Clock::time_point now = Clock::now();
    if (keysSinceKeep_ && now >= nextKeep_) {
        // The view is asked for the board only when a write is due, and the lines go with it, so
        // script and board reach the keeper together.
        writer_->hand(view_().board, keyLines_);
        keyLines_.clear();
        keysSinceKeep_ = false;
        nextKeep_ = now + kKeepingInterval;
    }
    return notice;
}

std::optional<HostBoardKeeping::Clock::time_point> HostBoardKeeping::keepDue() const {
    if (!writer_ || !keysSinceKeep_) return std::nullopt;
    // May lie in the past, which means that keepIfDue() would hand over a board at once.
    return nextKeep_;
}

bool HostBoardKeeping::taken(const KeyText& key, InputQueue& queue) {
    if (key.empty()) return false;
    if (writer_) {
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
        // Milliseconds to whole hundredths, cut down: a key 1234 ms after the start is written at
        // 123.
        keyLines_ += scriptKeyLine(since.count() / 10, key);
        keysSinceKeep_ = true;
    }
    const bool first = !anyKeyTaken_;
    anyKeyTaken_ = true;
    // Only the first key that is not empty puts the opened board in, and the reset lets its memory
    // go.
    if (first && opened_) {
        // Behind the title key, ahead of what the user typed after it.
        queue.pushGestureFirst(openedBoard(opened_->board));
        opened_.reset();
    }
    return first;
}

// Writes on the calling thread and needs writer_ to be set. An exception becomes the returned
// text, so a caller that ignores the result misses the failure.
std::optional<std::string> HostBoardKeeping::keepAndWait(const Board& board) {
    std::string lines = std::move(keyLines_);
    keyLines_.clear();
    return writer_->withKeeper([&](BoardKeeper& keeper) -> std::optional<std::string> {
        keeper.recordLines(lines);
        try {
            keeper.keep(board);
        } catch (const std::exception& error) {
            return error.what();
        }
        return std::nullopt;
    });
}

KeepingNotice HostBoardKeeping::bringBack(InputQueue& queue) {
    if (!view_) return plainNotice("No board to bring back here");
    const ViewedBoard viewed = view_();
    if (viewed.stage == RunStage::farewell)
        return plainNotice("Ctrl+O brings a board back on the title screen and in the editor");
    if (!writer_) return plainNotice("No boards are kept (GLOWMARQUINT_KEEPING is off)");
    // The board on the screen first, so that nothing is lost either way.
    if (const auto failure = keepAndWait(viewed.board)) {
        // Leaves the board due, so keepIfDue() tries it again.
        keysSinceKeep_ = true;
        return plainNotice("Nothing brought back: board not kept: " + *failure);
    }
    keysSinceKeep_ = false;
    const KeptBoardChoice choice = writer_->withKeeper([&](BoardKeeper& keeper) {
        // Passes over the board on the screen, just kept above. If the screen is blank nothing was
        // written, and the newest board can be the one in this run's own file; that file then
        // stays in use and no new one is begun.
        KeptBoardChoice found = keeper.newest(viewed.board);
        // The board on the screen stays in its file; the one brought back
        // is kept in a new one.
        if (found.board && keeper.boardFile() && *keeper.boardFile() != found.board->path)
            keeper.startNewBoardFile();
        return found;
    });
    if (!choice.board) {
        // Comes first because a refused folder was never searched, so the absence of a board says
        // nothing about what it holds.
        if (choice.refused) return refusalNotice(*choice.refused);
        if (choice.damaged) return offerNotice("", choice);
        return plainNotice("No other kept board to bring back");
    }
    queue.pushGestureFirst(openedBoard(choice.board->board));
    // A board named at the start and not yet put in would otherwise follow at the first key and
    // replace this one.
    opened_.reset();
    return offerNotice("Brought back the board of ", choice);
}

std::optional<Board> HostBoardKeeping::board() const {
    // There is no view before start() or after finish().
    if (!view_) return std::nullopt;
    return view_().board;
}

void HostBoardKeeping::waitUntilWritten() {
    // The work itself does nothing; the wait in withKeeper() is what counts.
    if (writer_) writer_->withKeeper([](BoardKeeper&) { return 0; });
}

void HostBoardKeeping::finish() {
    if (!view_) return;
    const Board board = view_().board;
    // Cleared so that a second finish() does nothing and the view is not called after the run.
    view_ = nullptr;
    if (!writer_) return;
    // Writes a board still waiting and ends the thread. Nothing is pending afterwards, so
    // keepAndWait() goes straight on to write the final board on this thread.
    writer_->stop();
    if (const auto failure = keepAndWait(board)) {
        std::fprintf(stderr, "glowmarquint: the board could not be kept: %s\n", failure->c_str());
        return;
    }
    // Said again where the user reads it after the run, as the notice went.
    const auto refused = writer_->withKeeper([](BoardKeeper& keeper) { return keeper.refusal(); });
    if (refused) {
        std::fprintf(stderr, "glowmarquint: boards are not kept in %s: %s\n",
                     shownName(refused->path()).c_str(), refused->cause().c_str());
    }
}

}  // namespace glow
