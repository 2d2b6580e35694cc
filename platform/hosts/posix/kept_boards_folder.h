#pragma once

// The kept boards' folder: the desktop's storage of kept boards
// ($XDG_STATE_HOME/glowmarquint, else ~/.local/state/glowmarquint). Every
// key typed is in there, so the folder must be the user's alone (made so,
// mode 0700; one that is another user's, open to others or a symbolic link
// is refused and nothing is kept or read there) and its files are readable
// by their owner alone, written through the folder held open and never
// through a link (open_folder.h).
//
// Each run that keeps a board has a name of its own, "000042-20261221-
// 143205-12345": its place among the runs (taken under a lock of the
// folder, so that no two runs share one), then its start and process. Its
// boards are pictures, board-RUN.png, board-RUN-2.png...; its journal,
// keys-RUN.replay, is a replay script of the keys the program took and the
// boards typed in. The run holds a lock on its journal while it goes: a
// run still going is never pruned, however old its boards. Boards are
// written whole and synced to the disk before they take their name, so a
// cut at any moment leaves the last good copy. Files of other runs are
// read, and removed only when pruned; a damaged one stays for the user
// until then.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/boards/board.h"
#include "platform/hosts/posix/open_folder.h"
#include "platform/keeping/board_storage.h"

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

class FolderBoardStorage final : public BoardStorage {
public:
    struct Run {
        std::filesystem::path folder;
        std::string started;           // "20261221-143205-12345": the start's time and the process
        int startOfDayHundredths = 0;  // the journal's clock line
    };
    // The run of this process, started now.
    static Run runStartingNow(const std::filesystem::path& folder);

    explicit FolderBoardStorage(Run run);
    ~FolderBoardStorage() override;
    FolderBoardStorage(const FolderBoardStorage&) = delete;
    FolderBoardStorage& operator=(const FolderBoardStorage&) = delete;

    std::optional<KeepFailure> refusal() override;
    std::vector<KeptEntry> entries() override;
    KeptRead read(const KeptEntry& entry) override;
    std::string keptKeys(const KeptEntry& entry) override;
    // Writes, and syncs, before it returns.
    void keep(const KeepRequest& request) override;
    std::optional<KeepFailure> takeFailure() override;
    void waitUntilKept() override {}
    void journalKey(std::int64_t atHundredths, const KeyText& key) override;
    void journalGesture(std::int64_t atHundredths, const Gesture& gesture) override;
    void remove(const std::vector<KeptEntry>& entries) override;
    // A file started-HOST in the folder says that the host has told it.
    bool newsTold(const std::string& host) override;
    void rememberNewsTold(const std::string& host) override;

    // This run's name and journal, once it has kept a board.
    const std::string& runName() const { return runName_; }
    std::optional<std::filesystem::path> journalFile() const;

private:
    // The folder, held open from its first use (made then where `make`);
    // none where it is missing. Throws FileWriteError where it is refused,
    // and tries again at the next use.
    const OpenFolder* folder(bool make);
    void beginRun();
    void writeBoard(int number, const Board& board);
    void writeJournal();
    void removeStaleParts() const;

    Run run_;
    std::optional<OpenFolder> folder_;
    std::string runName_;
    int journalLock_ = -1;                   // the journal, open and locked while the run goes
    std::map<int, std::string> boardFiles_;  // the run's boards by number: their names
    std::string unwritten_;                  // journal lines not yet in the file
    std::optional<KeepFailure> failure_;
};

}  // namespace glow
