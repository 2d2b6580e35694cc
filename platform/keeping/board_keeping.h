#pragma once

// Keeping the program's board through any end of a run, bringing kept
// boards back and typing opened ones in: the rules every host follows, the
// window, the terminal, the page and the scripted host alike. Where the
// boards go is a BoardStorage's (board_storage.h).
//
// - A board is kept when a key may have changed it, at most once a second,
//   never while a board is being typed in, never when it is blank or what
//   was kept last. A run's first board removes the oldest beyond the
//   newest kMostBoardsKept; boards of runs still going stay.
// - A failure to keep is said once, and the board is tried again a second
//   later. A storage that refuses to be used (a folder open to others) is
//   said at the start, at Ctrl+O and after the run.
// - Every name from outside in a notice is escaped (shown_text.h).
// - The first time a host starts where boards are kept, with nothing else
//   to say at the start, its title screen tells the keys and gestures the
//   host adds to the program's (HostNews), which its legend does not show;
//   told once the title screen's key is taken, so that a start that fails
//   before that tells it again.
// - Ctrl+O keeps the board on the screen first, then types the newest kept
//   board that differs from it; a storage that cannot keep still brings it
//   back, saying what was not kept. The board on the screen stays where it
//   was kept, and what is typed in goes into a new one of the run's
//   boards, but only once it changes: a board already kept is not kept
//   again.
// - A board opened at the start is typed in behind the title screen's key;
//   one opened later when its turn in the queue comes, the board on the
//   screen kept first.
// - Every board typed in goes into the journal as a board; its keys do not.
// - A drag, which the pointer gives in parts as it moves, goes into the
//   journal as one line, so that a replay makes it one step again: when the
//   host says the pointer is let go, or at the next key, gesture or keep
//   that waits.
//
// The start and Ctrl+O wait for the storage: on the desktop that is the
// disk, up to kMostBoardsKept pictures decoded for the newest that reads,
// and, for Ctrl+O, the board on the screen written and synced first. Keeping
// while keys come never waits: the storage writes on its own time.
//
// The host's part, on its own thread:
//
//   handleBoard(h)     hand_.start(h); keeping_.start(h, place, hand_, news);
//                      show keeping_.startNotice()
//   pollKey()          keeping_.keepIfDue() first (a notice on a failure);
//                      keeping_.recordKeyAndTypeOpenedBoard(key, queue_) for
//                      each key hand_.takeKey returns; no sleep past
//                      keeping_.keepDue(); keeping_.endDrag() once the
//                      pointer is let go and the queue is empty
//   Ctrl+O             show keeping_.bringBack(queue_)
//   typeOpenedBoard    show keeping_.typeOpenedBoard(queue_) (the queue's action)
//   restoreTextMode()  keeping_.finish()

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/board_view.h"
#include "platform/boards/board.h"
#include "platform/gestures/editor_hand.h"
#include "platform/input_queue.h"
#include "platform/keeping/board_storage.h"
#include "platform/keyboard/keys.h"
#include "platform/text/notice.h"

namespace glow {

// Where a run keeps its boards: a storage, or none, and then why not, in
// the words Ctrl+O says ("No boards are kept (GLOWMARQUINT_KEEPING is off)").
struct KeepingPlace {
    std::unique_ptr<BoardStorage> storage;
    std::string whyNone;
};

// What a host adds to the program's keys, told once: its name
// ("window", "terminal", "page") and the words.
struct HostNews {
    std::string host;
    std::string words;
};

class BoardKeeping {
public:
    using Clock = std::chrono::steady_clock;
    // The clock of the keeping's seconds and of the journal's times.
    using ClockReading = std::function<Clock::time_point()>;

    BoardKeeping();
    explicit BoardKeeping(ClockReading clock);
    ~BoardKeeping();
    BoardKeeping(const BoardKeeping&) = delete;
    BoardKeeping& operator=(const BoardKeeping&) = delete;

    // The program's board, a board to open after the title screen and
    // where boards are kept; the host's hand, which types boards in and
    // tells the gestures that go into the journal; the host's news. Reads
    // the storage for the start's notice.
    void start(BoardHandling handling, KeepingPlace place, EditorHand& hand, const HostNews& news);
    // For the title screen: the opened file, else the board Ctrl+O brings,
    // else the host's news the first time it starts.
    const std::optional<Notice>& startNotice() const { return startNotice_; }

    // Hands the board to the storage when it is due; a new failure to keep
    // it, once the storage has met one.
    std::optional<Notice> keepIfDue();
    std::optional<Clock::time_point> keepDue() const;
    // The same without waiting for its second, where the host may not run
    // again (the page hidden or closed).
    void keepNow();

    // For each key the program takes: it goes into the journal, unless it
    // types a board in, and behind the run's first key (the title
    // screen's) the opened board is typed in. Whether it was that first key.
    bool recordKeyAndTypeOpenedBoard(const KeyText& key, InputQueue& queue);

    // The pointer was let go and every part of its drag performed: the
    // drag's line goes into the journal now.
    void endDrag();

    // Ctrl+O.
    Notice bringBack(InputQueue& queue);
    // A board opened while the program runs (the page's "Open picture"):
    // typed in after the title screen's key, or queued as the action
    // HostAction::typeOpenedBoard; a notice where there is something to say
    // now.
    std::optional<Notice> open(OpenedBoard opened, InputQueue& queue);
    // That action's turn: the board on the screen kept, the oldest opened
    // board typed in.
    Notice typeOpenedBoard(InputQueue& queue);

    // The one way a board is typed into the program: in front of the queue
    // as the OpenBoard gesture, which the hand plans when it comes to the
    // front, with the kept keys of its run where there are some (undo goes
    // on back through them); the board itself into the journal.
    void typeBoard(const Board& board, InputQueue& queue, std::string keptKeys = {});

    // The program's board, for pictures that carry it.
    std::optional<Board> board() const;
    // Keeps the board a last time; what the user is to be told after the
    // run ("the board could not be kept: cannot write PATH: CAUSE", "boards
    // are not kept in FOLDER: CAUSE"), if anything. The view is not used
    // after it.
    std::optional<std::string> finish();
    // Waits until what was handed over is written, for tests.
    void waitUntilKept();

private:
    struct Choice;
    Choice newestUnlike(const Board& unlike);
    void handOver(const Board& board);
    std::optional<KeepFailure> keepAndWait(const Board& board);
    std::optional<Notice> failureNotice(std::optional<KeepFailure> failure);
    std::int64_t hundredthsSinceStart() const;
    void journalGesture(const Gesture& gesture);

    ClockReading clock_;
    BoardView view_;
    const EditorHand* hand_ = nullptr;
    std::unique_ptr<BoardStorage> storage_;
    std::string whyNone_;
    std::optional<OpenedBoard> opened_;     // typed in behind the title's key
    std::vector<OpenedBoard> openedLater_;  // waiting for their turn in the queue
    std::optional<Notice> startNotice_;
    std::optional<std::string> newsHost_;  // whose news the title screen tells
    Clock::time_point started_{};
    Clock::time_point nextKeep_{};
    std::optional<Board> lastKept_;  // what needs no keeping: the last kept, or one brought back
    int number_ = 1;                 // the run's board that the next keep writes
    bool numberWritten_ = false;     // whether that board has been handed over
    bool pruned_ = false;            // whether a first board asked for pruning
    bool keysSinceKeep_ = false;
    bool anyKeyTaken_ = false;
    bool typing_ = false;  // a board handed to the hand and not typed in whole yet
    std::optional<KeepFailure> lastFailure_;
    std::optional<Drag> drag_;  // the drag going on, and when it began
    std::int64_t dragStarted_ = 0;
};

}  // namespace glow
