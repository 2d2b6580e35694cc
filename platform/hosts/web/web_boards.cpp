#include "platform/hosts/web/web_boards.h"

#include <emscripten.h>

#include <utility>

#include "platform/boards/board_chunk.h"
#include "platform/boards/board_files.h"
#include "platform/text/shown_text.h"

// The page's side (page_bridge.js, page_art.js).
extern "C" {
void glow_page_notice(const char* text, int failed, int lastingMs);
void glow_page_end_notice();
// 0 when kept, 1 where the page has no storage, 2 where the storage refused.
int glow_page_keep_board(int entry, const std::uint8_t* data, int size);
// The kept boards, newest first; -1 where the page has no storage.
int glow_page_kept_board_count();
double glow_page_kept_board_time(int index);
// The entry's size (copied where it fits), or -1 where it cannot be read.
int glow_page_kept_board_bytes(int index, std::uint8_t* buffer, int capacity);
}

namespace glow {
namespace {

constexpr double kKeepingIntervalMs = 1000;
constexpr int kNoticeMs = 4000;
// The notice of the title screen stays while the title screen does.
constexpr int kStartNoticeMs = 24 * 60 * 60 * 1000;
constexpr int kEntryCapacity = 4096;

void notice(const std::string& text, bool failed = false, int lastingMs = kNoticeMs) {
    glow_page_notice(text.c_str(), failed ? 1 : 0, lastingMs);
}

}  // namespace

void WebBoards::start(BoardHandling handling) {
    view_ = std::move(handling.view);
    nextKeepMs_ = emscripten_get_now();
    const KeptBoardOffer offer = newestKeptBoard(keptEntries(), Board{});
    if (!offer.board && !offer.damage) return;
    notice(keptBoardNotice("Ctrl+O brings back the board of ", offer), !offer.board, kStartNoticeMs);
    startNoticeShown_ = true;
}

std::optional<RunStage> WebBoards::stage() const {
    if (!view_) return std::nullopt;
    return view_().stage;
}

std::vector<KeptBoardEntry> WebBoards::keptEntries() const {
    std::vector<KeptBoardEntry> entries;
    const int count = glow_page_kept_board_count();
    for (int i = 0; i < count; ++i) {
        KeptBoardEntry entry;
        entry.keptAtMs = static_cast<std::int64_t>(glow_page_kept_board_time(i));
        std::vector<std::uint8_t> bytes(kEntryCapacity);
        const int size = glow_page_kept_board_bytes(i, bytes.data(), kEntryCapacity);
        if (size >= 0 && size <= kEntryCapacity) {
            bytes.resize(static_cast<std::size_t>(size));
            entry.bytes = std::move(bytes);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool WebBoards::keep(bool whenDue) {
    if (!view_) return true;
    const double now = emscripten_get_now();
    if (whenDue && (!keysSinceKeep_ || now < nextKeepMs_)) return true;
    keysSinceKeep_ = false;
    const Board board = view_().board;
    // A blank board is not worth a place; the last one kept stays.
    if (board == lastKept_ || board == Board{}) return true;
    const std::vector<std::uint8_t> data = boardChunkData(board);
    const int result = glow_page_keep_board(entry_, data.data(), static_cast<int>(data.size()));
    nextKeepMs_ = now + kKeepingIntervalMs;
    if (result == 0) {
        lastKept_ = board;
        lastFailure_.clear();
        return true;
    }
    // Tried again after the next key; said once.
    keysSinceKeep_ = true;
    const std::string failure = result == 1 ? "this browser keeps no data for the page"
                                            : "the browser's storage for the page is full";
    if (failure != lastFailure_) notice("Board not kept: " + failure, true);
    lastFailure_ = failure;
    return false;
}

void WebBoards::keepIfDue() { keep(true); }

std::optional<double> WebBoards::millisecondsToKeep() const {
    if (!view_ || !keysSinceKeep_) return std::nullopt;
    return std::max(0.0, nextKeepMs_ - emscripten_get_now());
}

void WebBoards::keepNow() { keep(false); }

void WebBoards::taken(const KeyText& key, InputQueue& queue) {
    if (key.empty()) return;
    keysSinceKeep_ = true;
    if (anyKeyTaken_) return;
    anyKeyTaken_ = true;
    if (startNoticeShown_) glow_page_end_notice();
    startNoticeShown_ = false;
    if (opened_) {
        // Behind the title key, ahead of what the user typed after it.
        queue.pushGestureFirst(openedBoard(*opened_));
        opened_.reset();
    }
}

// The board on the screen stays in its entry; what is typed in now is kept
// in a new one.
void WebBoards::typeBoard(const Board& board, InputQueue& queue, bool first) {
    if (lastKept_) {
        ++entry_;
        lastKept_.reset();
    }
    if (first) {
        queue.pushGestureFirst(openedBoard(board));
    } else {
        queue.pushGesture(openedBoard(board));
    }
    opened_.reset();
}

void WebBoards::bringBack(InputQueue& queue) {
    const auto now = stage();
    if (!now || *now == RunStage::farewell) {
        notice("Ctrl+O brings a board back on the title screen and in the editor");
        return;
    }
    if (glow_page_kept_board_count() < 0) {
        notice("No boards are kept: this browser keeps no data for the page", true);
        return;
    }
    // The board on the screen first, so that nothing is lost either way.
    lastFailure_.clear();
    if (!keep(false)) return;
    const KeptBoardOffer offer = newestKeptBoard(keptEntries(), view_().board);
    if (!offer.board) {
        if (offer.damage)
            notice(keptBoardNotice("", offer), true);
        else
            notice("No other kept board to bring back");
        return;
    }
    startNoticeShown_ = false;
    typeBoard(*offer.board, queue, true);
    notice(keptBoardNotice("Brought back the board of ", offer), offer.damage.has_value());
}

void WebBoards::open(const Board& board, const std::string& name, const std::string& note,
                     InputQueue& queue) {
    const auto now = stage();
    if (!now || *now == RunStage::farewell) {
        notice("A board opens on the title screen and in the editor", true);
        return;
    }
    if (*now == RunStage::beforeEditing && !anyKeyTaken_) {
        opened_ = board;
        notice("Opened " + shownName(name) + openedNoticeEnd(note, true), false, kStartNoticeMs);
        startNoticeShown_ = true;
        return;
    }
    keep(false);
    typeBoard(board, queue, false);
    notice("Opened " + shownName(name) + openedNoticeEnd(note, false));
}

void WebBoards::refuse(const std::string& refusal) { notice(refusal, true); }

std::vector<std::uint8_t> WebBoards::chunkData() const {
    if (!view_) return {};
    return boardChunkData(view_().board);
}

void WebBoards::finish() {
    if (!view_) return;
    keep(false);
    view_ = nullptr;
}

}  // namespace glow
