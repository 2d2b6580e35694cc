/*
 * Carries the program's board from the view to a storage while keys come, and types kept or opened
 * boards back in through the input queue. Taken keys mark the board as possibly changed; a later
 * poll or a forced keep reads the view and hands the board over, and failures come back on a later
 * call, which sets up another try. Typing a board in raises a flag that holds back keeping until
 * the hand reports that it is done. `start` has to come first, since without a view or storage
 * most calls return early, and `finish` drops the view, which ends keeping.
 */
#include "platform/keeping/board_keeping.h"

#include <ctime>
#include <utility>
#include <vector>

#include "platform/boards/board_files.h"
#include "platform/boards/kept_time.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

// The gap applies to timed keeps only: after one at 5.0 s, a key at 5.2 s waits for the first poll
// at 6.0 s or later. `keepNow` and `keepAndWait` pass over it.
constexpr auto kKeepingInterval = std::chrono::seconds(1);
constexpr char kBringingBackWhere[] = "Ctrl+O brings a board back on the title screen and in the editor";

bool isBlank(const Board& board) { return board == Board{}; }

// Zero and negative times count as unknown. Whole seconds are enough here, so 1500 ms becomes 1 s.
std::string keptWhen(std::int64_t keptAtMs) {
    if (keptAtMs <= 0) return "an unknown day";
    return keptTimeText(static_cast<std::time_t>(keptAtMs / 1000));
}

// Where a kept board is, for the user: its file, else when it was kept.
std::string placeOf(const KeptEntry& entry) {
    return entry.shownPlace.empty() ? "the board of " + keptWhen(entry.keptAtMs)
                                    : shownName(entry.shownPlace);
}

Notice said(std::string text, bool failed = false) { return {.before = std::move(text), .failed = failed}; }

// "Boards are not kept in FOLDER: the folder is open to other users (mode 0777)"
Notice refusalNotice(const KeepFailure& refused) {
    return {
        .before = "Boards are not kept in ", .path = shownName(refused.path), .after = ": " + refused.cause};
}

// "Opened NAME", and what it does not show of the file.
Notice openedNotice(const OpenedBoard& opened, bool afterTitle) {
    return {.before = "Opened ",
            .path = shownName(opened.name),
            .after = openedNoticeEnd(opened.note, afterTitle)};
}

// "cannot write PATH: CAUSE", or the cause alone.
std::string failureText(const KeepFailure& failure) {
    return failure.path.empty() ? failure.cause
                                : "cannot write " + shownName(failure.path) + ": " + failure.cause;
}

// "Board not kept: cannot write PATH: CAUSE", after `opening`.
Notice notKept(const std::string& opening, const KeepFailure& failure) {
    // The capital is kept only where these words begin the notice; after an opening such as
    // "Brought back the board of ...; " they go on in lower case.
    const std::string words = opening + (opening.empty() ? "Board not kept: " : "board not kept: ");
    if (failure.path.empty()) return said(words + failure.cause, true);
    return {.before = words + "cannot write ",
            .path = shownName(failure.path),
            .after = ": " + failure.cause,
            .failed = true};
}

}  // namespace

// The newest kept board that reads and differs from the one asked about,
// and the newest damaged entry newer than it.
struct BoardKeeping::Choice {
    // `board` means something only while `entry` is set, and `damage` only while `damaged` is.
    std::optional<KeptEntry> entry;
    Board board;
    std::optional<KeptEntry> damaged;
    std::string damage;

    // "Ctrl+O brings back the board of 21 Dec 14:32", after `opening`; and
    // which newer one is damaged, or that alone, with why, where no board
    // reads.
    Notice notice(const std::string& opening) const {
        // This branch reads `entry` unchecked, so callers ask for a notice only when at least one
        // of `entry` and `damaged` is set.
        if (!damaged) return said(opening + keptWhen(entry->keptAtMs));
        if (!entry) {
            return {.before = "A kept board is damaged (" + damage + "), left as it is: ",
                    .path = placeOf(*damaged),
                    .failed = true};
        }
        return {.before = opening + keptWhen(entry->keptAtMs) + "; damaged, left as it is: ",
                .path = placeOf(*damaged)};
    }
};

BoardKeeping::BoardKeeping() : BoardKeeping(Clock::now) {}
BoardKeeping::BoardKeeping(ClockReading clock) : clock_(std::move(clock)) {}
BoardKeeping::~BoardKeeping() = default;

// The hand is held by pointer and its callback holds `this`, so each must still be there whenever
// the other may use it.
void BoardKeeping::start(BoardHandling handling, KeepingPlace place, EditorHand& hand, const HostNews& news) {
    hand_ = &hand;
    // The gestures the user makes go into the journal as themselves; the
    // keys planned for them do not.
    hand.onScriptableGesture([this](const Gesture& gesture) { journalGesture(gesture); });
    view_ = std::move(handling.view);
    opened_ = std::move(handling.opened);
    storage_ = std::move(place.storage);
    whyNone_ = std::move(place.whyNone);
    started_ = clock_();
    // Due from the very start, so the first changed board need not wait out an interval.
    nextKeep_ = started_;
    // An opened board comes before all else: neither a refusal nor a kept board is mentioned then.
    if (opened_) {
        startNotice_ = openedNotice(*opened_, true);
    } else if (storage_) {
        if (const auto refused = storage_->refusal()) {
            startNotice_ = refusalNotice(*refused);
        } else {
            const Choice choice = newestUnlike(Board{});
            if (choice.entry || choice.damaged)
                startNotice_ = choice.notice("Ctrl+O brings back the board of ");
            else if (!news.words.empty() && !storage_->newsTold(news.host)) {
                // Only remembered as due here; the storage is told at the first key, in
                // `recordKeyAndTypeOpenedBoard`.
                startNotice_ = Notice{.before = news.words};
                newsHost_ = news.host;
            }
        }
    }
    if (startNotice_) startNotice_->lasting = NoticeLasting::whileTitleShows;
}

// Needs a storage. With entries newest first D (damaged), X (equal to `unlike`), A (another board)
// and E, D is noted, X passed over and A chosen; E is not read.
BoardKeeping::Choice BoardKeeping::newestUnlike(const Board& unlike) {
    Choice choice;
    std::vector<KeptEntry> entries = storage_->entries();
    sortNewestFirst(entries);
    for (const KeptEntry& entry : entries) {
        KeptRead read = storage_->read(entry);
        if (!read.board) {
            if (!choice.damaged) {
                choice.damaged = entry;
                choice.damage = std::move(read.cause);
            }
            continue;
        }
        // Blank boards are passed over whatever `unlike` is, so that a board with something on it
        // is not replaced by an empty one.
        if (*read.board == unlike || isBlank(*read.board)) continue;
        choice.entry = entry;
        choice.board = *read.board;
        break;
    }
    return choice;
}

std::int64_t BoardKeeping::hundredthsSinceStart() const {
    // Both steps round down: 1239 ms gives 123.
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - started_).count() / 10;
}

// A blank board, or one equal to `lastKept_`, still sends a request, with the run's number but no
// board. Needs a storage.
void BoardKeeping::handOver(const Board& board) {
    KeepRequest request{.number = number_};
    if (!isBlank(board) && board != lastKept_) {
        request.board = board;
        request.thenPrune = !pruned_;
        pruned_ = true;
        // Taken as kept before the storage has written it; `failureNotice` takes this back if the
        // write fails.
        lastKept_ = board;
        numberWritten_ = true;
    }
    storage_->keep(request);
    keysSinceKeep_ = false;
}

// A failure said once, and the board tried again a second later.
std::optional<Notice> BoardKeeping::failureNotice(std::optional<KeepFailure> failure) {
    if (!failure) return std::nullopt;
    // Without this the same board would look already kept and the next try would carry none. The
    // two flags below likewise make that try ask for pruning again and come without a new key.
    lastKept_.reset();
    pruned_ = false;
    keysSinceKeep_ = true;
    // An unchanged failure stays silent until a keep that waits succeeds and clears
    // `lastFailure_`.
    if (failure == lastFailure_) return std::nullopt;
    lastFailure_ = failure;
    return notKept("", *failure);
}

std::optional<Notice> BoardKeeping::keepIfDue() {
    if (!storage_ || !view_) return std::nullopt;
    // Asked before the check below, so that a failure found now can lead to another try in this
    // same call.
    std::optional<Notice> notice = failureNotice(storage_->takeFailure());
    const Clock::time_point now = clock_();
    if (keysSinceKeep_ && !typing_ && now >= nextKeep_) {
        handOver(view_().board);
        // Counted from now, not from the old due time, so a long pause leaves no backlog of keeps.
        nextKeep_ = now + kKeepingInterval;
    }
    return notice;
}

void BoardKeeping::keepNow() {
    if (!storage_ || !view_ || !keysSinceKeep_ || typing_) return;
    handOver(view_().board);
    nextKeep_ = clock_() + kKeepingInterval;
}

// A time already past means due at once; no value means that there is nothing to wake up for.
std::optional<BoardKeeping::Clock::time_point> BoardKeeping::keepDue() const {
    if (!storage_ || !keysSinceKeep_ || typing_) return std::nullopt;
    return nextKeep_;
}

void BoardKeeping::journalGesture(const Gesture& gesture) {
    if (!storage_) return;
    const auto* drag = std::get_if<Drag>(&gesture);
    // Parts with cells {a, b} and then {c} become one drag {a, b, c}, timed at the first. A
    // continuing part with no drag open starts a new one.
    if (drag != nullptr && drag->continues && drag_) {
        drag_->cells.insert(drag_->cells.end(), drag->cells.begin(), drag->cells.end());
        return;
    }
    // The pending drag goes out before anything newer, which keeps the journal in the order things
    // were done.
    endDrag();
    if (drag != nullptr) {
        drag_ = Drag{drag->cells, false};
        dragStarted_ = hundredthsSinceStart();
        return;
    }
    storage_->journalGesture(hundredthsSinceStart(), gesture);
}

void BoardKeeping::endDrag() {
    if (!drag_) return;
    if (storage_) storage_->journalGesture(dragStarted_, *drag_);
    drag_.reset();
}

bool BoardKeeping::recordKeyAndTypeOpenedBoard(const KeyText& key, InputQueue& queue) {
    if (key.empty()) return false;
    // A planned key is already covered by its gesture's line, so a line of its own would make a
    // replay do it twice. It does not close the drag either, so parts with planned keys between
    // them still join.
    const bool planned = hand_ != nullptr && hand_->lastKeyPlanned();
    if (!planned) endDrag();
    if (!planned && storage_) storage_->journalKey(hundredthsSinceStart(), key);
    // The only place where the flag set by `typeBoard` goes down again: at the first key after
    // which the hand is no longer typing.
    typing_ = hand_ != nullptr && hand_->typing();
    keysSinceKeep_ = true;
    const bool first = !anyKeyTaken_;
    anyKeyTaken_ = true;
    if (first && opened_) {
        typeBoard(opened_->board, queue);
        opened_.reset();
    }
    if (first && newsHost_) {
        // `newsHost_` is set only where there is a storage, so none is checked for here.
        storage_->rememberNewsTold(*newsHost_);
        newsHost_.reset();
    }
    return first;
}

void BoardKeeping::typeBoard(const Board& board, InputQueue& queue, std::string keptKeys) {
    const Gesture opened = openedBoard(board, std::move(keptKeys));
    // Before the board's own line, since the drag was made on the board being left.
    endDrag();
    if (storage_) storage_->journalGesture(hundredthsSinceStart(), opened);
    // The board on the screen stays in the run's board it was kept in; what
    // is typed in now goes into the next one.
    if (numberWritten_) {
        // Moves on only past a number that was used: after board 1 is handed over the next is 2,
        // and bringing back two boards in a row without a change between them stays at 2.
        ++number_;
        numberWritten_ = false;
    }
    // An opened board thus counts as not yet kept; `bringBack` fills this in again after the call,
    // as its board is.
    lastKept_.reset();
    // Raised before the gesture reaches the front of the queue, so that no half-typed board is
    // kept in between.
    typing_ = true;
    queue.pushGestureFirst(opened);
}

// Kept now, whatever the time: the failure, if it failed.
std::optional<KeepFailure> BoardKeeping::keepAndWait(const Board& board) {
    endDrag();
    // During typing only earlier requests are waited for, and a failure reported then is theirs.
    if (!typing_) handOver(board);
    storage_->waitUntilKept();
    std::optional<KeepFailure> failure = storage_->takeFailure();
    if (failure) {
        // The notice is dropped because the callers word the failure themselves. The call is for
        // its state: another try, and no second telling from `keepIfDue`.
        failureNotice(failure);
    } else {
        lastFailure_.reset();
    }
    return failure;
}

Notice BoardKeeping::bringBack(InputQueue& queue) {
    if (!view_) return said("No board to bring back here");
    const ViewedBoard viewed = view_();
    if (viewed.stage == RunStage::farewell) return said(kBringingBackWhere);
    if (!storage_) return said(whyNone_);
    if (const auto refused = storage_->refusal()) return refusalNotice(*refused);
    // The board on the screen first, so that nothing is lost either way.
    const std::optional<KeepFailure> failure = keepAndWait(viewed.board);
    // The board just kept may be the newest entry, so it has to be ruled out. With B on the screen
    // and A kept earlier, Ctrl+O brings A, and pressed again with nothing changed it brings B.
    const Choice choice = newestUnlike(viewed.board);
    if (!choice.entry) {
        if (failure) return notKept("", *failure);
        if (choice.damaged) return choice.notice("");
        return said("No other kept board to bring back");
    }
    // With its run's keys, so that undo goes on back through that run.
    typeBoard(choice.board, queue, storage_->keptKeys(*choice.entry));
    // Otherwise a board still waiting for the title screen's key would be typed over this one.
    opened_.reset();
    // It is kept already.
    lastKept_ = choice.board;
    if (failure)
        return notKept("Brought back the board of " + keptWhen(choice.entry->keptAtMs) + "; ", *failure);
    return choice.notice("Brought back the board of ");
}

std::optional<Notice> BoardKeeping::open(OpenedBoard opened, InputQueue& queue) {
    const std::optional<RunStage> stage = view_ ? std::optional(view_().stage) : std::nullopt;
    if (!stage || *stage == RunStage::farewell)
        return said("A board opens on the title screen and in the editor", true);
    if (*stage == RunStage::beforeEditing && !anyKeyTaken_) {
        Notice notice = openedNotice(opened, true);
        notice.lasting = NoticeLasting::whileTitleShows;
        // A second board opened before the first key replaces the first.
        opened_ = std::move(opened);
        return notice;
    }
    openedLater_.push_back(std::move(opened));
    // One action for each waiting board, so the oldest board and the next action stay matched; the
    // notice comes when the action is performed.
    queue.pushAction(HostAction::typeOpenedBoard);
    return std::nullopt;
}

Notice BoardKeeping::typeOpenedBoard(InputQueue& queue) {
    if (openedLater_.empty() || !view_) return said("No board to open here");
    const OpenedBoard opened = std::move(openedLater_.front());
    openedLater_.erase(openedLater_.begin());
    std::optional<KeepFailure> failure;
    // Has to read the view before the new board is queued. A failure here does not stop the typing
    // in, it only changes the notice.
    if (storage_) failure = keepAndWait(view_().board);
    typeBoard(opened.board, queue);
    if (failure) return notKept(openedNotice(opened, false).text() + "; ", *failure);
    return openedNotice(opened, false);
}

std::optional<Board> BoardKeeping::board() const {
    if (!view_) return std::nullopt;
    return view_().board;
}

void BoardKeeping::waitUntilKept() {
    if (storage_) storage_->waitUntilKept();
}

std::optional<std::string> BoardKeeping::finish() {
    if (!view_) return std::nullopt;
    const Board board = view_().board;
    // The board is copied out first. From here on a second `finish`, `keepIfDue` and `keepNow`
    // return without doing anything.
    view_ = nullptr;
    if (!storage_) return std::nullopt;
    if (const std::optional<KeepFailure> failure = keepAndWait(board))
        return "the board could not be kept: " + failureText(*failure);
    // Said again where the user reads it after the run, as the notice went.
    if (const auto refused = storage_->refusal())
        return "boards are not kept in " + shownName(refused->path) + ": " + refused->cause;
    return std::nullopt;
}

}  // namespace glow
