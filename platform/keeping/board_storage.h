#pragma once

// Where kept boards live: a folder on the desktop, the browser's storage in
// the page, a stand-in in memory for the tests. A storage holds every run's
// boards, and where it keeps one the run's journal (the keys the program
// took and the boards typed in, as a replay script), and does what the
// keeping's rules (board_keeping.h) ask of it: it decides nothing of when
// to keep, what to keep or which board to offer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/boards/board.h"
#include "platform/boards/gesture.h"
#include "platform/keyboard/keys.h"

namespace glow {

// Boards beyond these, the oldest first, make room for new ones.
inline constexpr std::size_t kMostBoardsKept = 100;

// One kept board, as its storage lists it without reading it.
struct KeptEntry {
    // The storage's name for it (a file's path, a key), and what the user
    // is told of where it is: the path, or nothing where there is no file.
    std::string id{};
    std::string shownPlace{};
    // The run that kept it, and that run's place among the runs: a run that
    // began keeping later has a higher one, whatever its clock said.
    std::string run{};
    std::uint64_t runSequence = 0;
    // Its place among its run's boards: 1, 2...
    int number = 1;
    // When it was last written, by the clock of that moment, in
    // milliseconds since 1970; 0 where that is not known.
    std::int64_t keptAtMs = 0;
    // Its run is still going: its boards are never removed.
    bool live = false;
};

// An entry's board, or why it cannot be read.
struct KeptRead {
    std::optional<Board> board;
    std::string cause;
};

// Why a board could not be kept: the file it was to go into, where there
// is one, and the cause in plain words.
struct KeepFailure {
    std::string path;
    std::string cause;
    bool operator==(const KeepFailure&) const = default;
};

// What the keeping hands a storage to write: this run's board `number`,
// made or replaced, or none where only the journal has new lines; and
// whether to remove old boards afterwards (the run's first board).
struct KeepRequest {
    int number = 1;
    std::optional<Board> board{};
    bool thenPrune = false;
};

class BoardStorage {
public:
    virtual ~BoardStorage() = default;

    // Why this storage keeps and offers nothing though it is there (a
    // folder open to other users), in the words of a write's failure.
    virtual std::optional<KeepFailure> refusal() = 0;
    // Every run's entries, this run's too, in any order.
    virtual std::vector<KeptEntry> entries() = 0;
    virtual KeptRead read(const KeptEntry& entry) = 0;
    // The journal of the entry's run, for undo to go on back through its
    // steps; empty where the storage keeps none or it cannot be read.
    virtual std::string keptKeys(const KeptEntry& entry) {
        static_cast<void>(entry);
        return {};
    }

    // Writes what is asked, with the journal's lines recorded since the
    // last keep; may return before it is written. A failure comes from
    // takeFailure.
    virtual void keep(const KeepRequest& request) = 0;
    virtual std::optional<KeepFailure> takeFailure() = 0;
    // Returns once everything handed to keep is written or has failed.
    virtual void waitUntilKept() = 0;

    // The journal: at hundredths of a second since the run's start, a key
    // the user typed, or a gesture (a board typed in among them). Written
    // with the next keep, once the run has a board.
    virtual void journalKey(std::int64_t atHundredths, const KeyText& key) = 0;
    virtual void journalGesture(std::int64_t atHundredths, const Gesture& gesture) = 0;

    // Whether `host` ("window", "terminal", "page") has told its news where
    // this storage is; true where the storage cannot say or remember it.
    virtual bool newsTold(const std::string& host) {
        static_cast<void>(host);
        return true;
    }
    // Remembers that it has.
    virtual void rememberNewsTold(const std::string& host) { static_cast<void>(host); }

    // Removes the entries that are not live (and, with a run's last board,
    // what else the run left).
    virtual void remove(const std::vector<KeptEntry>& entries) = 0;

protected:
    // What a keep that asks for it does once its board is written.
    void pruneOldBoards();
};

// The entries newest first: by their run's sequence, then by their place in
// the run. A clock that ran ahead in one run cannot put its boards before
// those of the runs after it. Runs of one sequence go by their latest
// writing.
void sortNewestFirst(std::vector<KeptEntry>& entries);

// The entries to remove so that at most `most` stay: the oldest, never one
// of a live run, never the newest.
std::vector<KeptEntry> entriesToPrune(std::vector<KeptEntry> entries, std::size_t most = kMostBoardsKept);

}  // namespace glow
