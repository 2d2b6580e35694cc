/*
 * Picks the kept board to offer and words the notice about it. One pass over the entries tracks
 * the newest readable board and the newest damaged entry apart; damage older than the chosen board
 * is then dropped. keptBoardNotice() turns what remains into one line of text.
 */
#include "platform/hosts/web/page_boards.h"

#include "platform/boards/board_chunk.h"
#include "platform/boards/kept_time.h"

namespace glow {
namespace {

std::time_t secondsOfMs(std::int64_t whenMs) { return static_cast<std::time_t>(whenMs / 1000); }

}  // namespace

KeptBoardOffer newestKeptBoard(const std::vector<KeptBoardEntry>& entries, const Board& unlike) {
    KeptBoardOffer offer;
    std::optional<std::int64_t> newestDamage;
    for (const KeptBoardEntry& entry : entries) {
        std::optional<Board> board;
        std::string cause;
        if (!entry.bytes) {
            cause = "it cannot be read";
        } else {
            try {
                board = boardOfChunkData(*entry.bytes);
            } catch (const BoardFormatError& error) {
                cause = error.what();
            }
        }
        if (!board) {
            // An entry of unknown time (0) still counts as the first damage; on equal times the
            // first one seen stays.
            if (!newestDamage || entry.keptAtMs > *newestDamage) {
                newestDamage = entry.keptAtMs;
                offer.damage = cause;
                offer.damagedKeptAtMs = entry.keptAtMs;
            }
            continue;
        }
        // Skipped before the times are compared, so an older board that differs can still be
        // offered.
        if (*board == unlike) continue;
        if (!offer.board || entry.keptAtMs > offer.keptAtMs) {
            offer.board = board;
            offer.keptAtMs = entry.keptAtMs;
        }
    }
    // A damaged entry older than the board offered does not matter now.
    if (offer.board && newestDamage && *newestDamage < offer.keptAtMs) offer.damage.reset();
    // damagedKeptAtMs can keep its time after damage was cleared: damage alone tells.
    return offer;
}

std::string keptBoardNotice(const std::string& opening, const KeptBoardOffer& offer) {
    if (!offer.damage) return opening + keptTimeText(secondsOfMs(offer.keptAtMs));
    // What the user can do comes first: a narrow notice shows the start.
    if (offer.board) {
        return opening + keptTimeText(secondsOfMs(offer.keptAtMs)) +
               "; a newer one is damaged and left as it is: " + *offer.damage;
    }
    std::string damaged = "A kept board";
    // An unknown time is left out, since 0 would read as 1970.
    if (offer.damagedKeptAtMs != 0) damaged += " (" + keptTimeText(secondsOfMs(offer.damagedKeptAtMs)) + ")";
    return damaged + " is damaged and left as it is: " + *offer.damage;
}

}  // namespace glow
