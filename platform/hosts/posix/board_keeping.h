#pragma once

// Keeping the board through any end of a run, and bringing it back.
//
// Each run keeps its board in a file of its own in the kept boards' folder
// ($XDG_STATE_HOME/glowmarquint, else ~/.local/state/glowmarquint), and the
// keys the program took as a replay script beside it. Every key typed is in
// there, so the folder must be the user's alone (made so, mode 0700; one
// that is another user's, open to others or a symbolic link is refused and
// nothing is kept or read there) and its files are readable by their owner
// alone, written through the folder held open and never through a link. A board is written
// only when it changed and is not blank, at most once a second, atomically
// and synced to the disk, so a cut at any moment leaves the last good copy
// and loses at most the last second of work. A run whose board never
// changed leaves nothing. Files of other runs are read, never written: two
// editors at once keep each its own, and a damaged file stays for the user.
//
// Bringing back types the newest kept board that differs from the one on
// the screen, after keeping that one first: nothing is lost either way.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/board_view.h"
#include "platform/boards/board.h"
#include "platform/hosts/posix/file_writing.h"
#include "platform/hosts/posix/open_folder.h"
#include "platform/input_queue.h"
#include "platform/keyboard/keys.h"

namespace glow {

// $XDG_STATE_HOME/glowmarquint where XDG_STATE_HOME is an absolute path,
// else HOME/.local/state/glowmarquint.
std::filesystem::path keptBoardsFolder(const std::string& stateHome, const std::filesystem::path& home);
std::filesystem::path keptBoardsFolder();

// A kept board file's bytes: a picture of the board as the output view
// shows it, its values in the board chunk; and the board read back from
// one. Throws std::runtime_error with the cause in plain words for a
// damaged file.
std::vector<std::uint8_t> keptBoardBytes(const Board& board);
Board readKeptBoard(const std::filesystem::path& path);

struct KeptBoard {
    std::filesystem::path path;
    std::time_t keptAt = 0;
    Board board;
};

struct DamagedBoard {
    std::filesystem::path path;
    std::time_t keptAt = 0;
    std::string cause;
};

// What the folder holds for a run: the newest board that reads and differs
// from `unlike`, and the newest damaged file newer than it; or why the
// folder is not used.
struct KeptBoardChoice {
    std::optional<KeptBoard> board;
    std::optional<DamagedBoard> damaged;
    std::optional<FileWriteError> refused;
};

// The files of one run, in one folder. Throws FileWriteError where it
// writes.
class BoardKeeper {
public:
    struct Run {
        std::filesystem::path folder;
        std::string name;                  // unique among runs: "20261221-143205-12345"
        int startOfDayHundredths = 0;      // the clock line of its script
        std::size_t mostBoardsKept = 100;  // older boards of finished runs go
    };
    explicit BoardKeeper(Run run);

    KeptBoardChoice newest(const Board& unlike);
    // Why the folder is not used, where it is there and refused.
    std::optional<FileWriteError> refusal();

    // Writes the board where it differs from what this run kept last and
    // is not blank, and the keys recorded since the last call. Whether it
    // wrote anything.
    bool keep(const Board& board);
    // The keys the program took, at hundredths of a second since the start,
    // or their script lines.
    void recordKey(std::int64_t atHundredths, const KeyText& key);
    void recordLines(const std::string& lines) { unwritten_ += lines; }
    // The next board is kept in a new file: the last one stays as it is.
    void startNewBoardFile();

    const std::optional<std::filesystem::path>& boardFile() const { return boardFile_; }
    const std::optional<std::filesystem::path>& scriptFile() const { return scriptFile_; }

private:
    // The folder, held open from its first use (made then where `make`);
    // none where it is missing. Throws FileWriteError where it is refused,
    // and tries again at the next use.
    const OpenFolder* folder(bool make);
    void writeBoard(const Board& board);
    void appendScript();
    void removeOldBoards() const;

    Run run_;
    std::optional<OpenFolder> folder_;
    std::optional<Board> kept_;
    std::optional<std::filesystem::path> boardFile_;
    std::optional<std::filesystem::path> scriptFile_;
    int boardFiles_ = 0;
    std::string unwritten_;  // script lines not yet in the file
};

// What the keeping says to the user.
struct KeepingNotice {
    std::string text;
    // The text in at most `room` characters.
    std::function<std::string(std::size_t room)> fitted;
};

// The keeping as the window and terminal hosts use it, on their thread:
//
//   handleBoard(h)     keeping_.start(std::move(h)); show keeping_.startNotice()
//   pollKey()          keeping_.keepIfDue() first (a notice on a failure);
//                      keeping_.taken(key, queue_) for each key returned;
//                      no sleep past keeping_.keepDue()
//   Ctrl+O             show keeping_.bringBack(queue_)
//   restoreTextMode()  keeping_.finish(), once the user can read standard error
class HostBoardKeeping {
public:
    using Clock = std::chrono::steady_clock;

    HostBoardKeeping();
    ~HostBoardKeeping();
    HostBoardKeeping(const HostBoardKeeping&) = delete;
    HostBoardKeeping& operator=(const HostBoardKeeping&) = delete;

    // With GLOWMARQUINT_KEEPING=off in the environment nothing is kept or offered.
    void start(BoardHandling handling);
    // The same in `folder`, for tests.
    void start(BoardHandling handling, const std::filesystem::path& folder, bool keeping = true);

    // For the title screen: the opened file, else the board Ctrl+O brings.
    std::optional<KeepingNotice> startNotice() const { return startNotice_; }
    // Hands the board to the keeping's own thread when it is due, so that
    // writing and syncing never hold up a key; a new failure to keep it,
    // once that thread has met one.
    std::optional<KeepingNotice> keepIfDue();
    std::optional<Clock::time_point> keepDue() const;
    // Whether it was the run's first key (the one that ends the title).
    bool taken(const KeyText& key, InputQueue& queue);
    KeepingNotice bringBack(InputQueue& queue);
    // The program's board, for pictures that carry it.
    std::optional<Board> board() const;
    // Keeps the board a last time; a failure is one line on standard error.
    // The view is not used after it.
    void finish();
    // Waits until what was handed over is written, for tests.
    void waitUntilWritten();

private:
    struct Writer;
    std::optional<std::string> keepAndWait(const Board& board);
    std::optional<KeepingNotice> failureNotice(std::optional<std::string> failure);

    BoardView view_;
    std::optional<OpenedBoard> opened_;
    std::unique_ptr<Writer> writer_;  // with the keeper; none while nothing is kept
    std::optional<KeepingNotice> startNotice_;
    Clock::time_point started_;
    std::string keyLines_;  // the script's lines not yet handed over
    bool keysSinceKeep_ = false;
    bool anyKeyTaken_ = false;
    Clock::time_point nextKeep_;
    std::string lastFailure_;
};

}  // namespace glow
