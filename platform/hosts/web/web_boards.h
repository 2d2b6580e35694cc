#pragma once

// The page's boards on the web host's side: the board kept in the page's
// local storage whenever it changed (at most once a second, and when the
// page is hidden or closed), Ctrl+O bringing the newest other one back, and
// boards opened from files typed in like the user's keys. The storage
// itself is the page's (page_art.js); the rules are here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/board_view.h"
#include "platform/boards/board.h"
#include "platform/hosts/web/page_boards.h"
#include "platform/input_queue.h"
#include "platform/keyboard/keys.h"

namespace glow {

class WebBoards {
public:
    // Offers the newest kept board on the title screen.
    void start(BoardHandling handling);
    // Keeps the board where a key changed it and a second has passed since
    // the last keeping.
    void keepIfDue();
    // Milliseconds until keepIfDue has work, if it will have.
    std::optional<double> millisecondsToKeep() const;
    // For each key the program takes: the first one ends the title screen
    // and lets an opened board be typed in behind it.
    void taken(const KeyText& key, InputQueue& queue);
    // Ctrl+O: keeps the board on the screen, then types the newest other.
    void bringBack(InputQueue& queue);
    // A board the user opened in the page, with what it does not show of
    // the file, or why it could not be read.
    void open(const Board& board, const std::string& name, const std::string& note, InputQueue& queue);
    void refuse(const std::string& refusal);
    // The page is being hidden or closed: kept now if it changed.
    void keepNow();
    // The board chunk's data of the board on the screen; empty before the
    // run and after it.
    std::vector<std::uint8_t> chunkData() const;
    // Keeps the board a last time; the view is not used after it.
    void finish();

private:
    std::optional<RunStage> stage() const;
    // Whether the board could be kept (or needed no keeping).
    bool keep(bool whenDue);
    std::vector<KeptBoardEntry> keptEntries() const;
    void typeBoard(const Board& board, InputQueue& queue, bool first);

    BoardView view_;
    std::optional<Board> opened_;
    std::optional<Board> lastKept_;
    int entry_ = 1;  // this run's entry in the storage; a new one after a board is typed in
    bool keysSinceKeep_ = false;
    bool anyKeyTaken_ = false;
    bool startNoticeShown_ = false;
    double nextKeepMs_ = 0;
    std::string lastFailure_;
};

}  // namespace glow
