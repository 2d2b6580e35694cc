/*
 * Keeps boards in a PageStore as board chunk data and reads them back. entries() takes a snapshot
 * into read_, and read() looks there alone, so entries() has to run first. Failed writes surface
 * later, through takeFailure().
 */
#include "platform/hosts/web/page_board_storage.h"

#include <algorithm>

#include "platform/boards/board_chunk.h"

namespace glow {

std::vector<KeptEntry> PageBoardStorage::entries() {
    read_ = store_->entries();
    std::vector<KeptEntry> entries;
    entries.reserve(read_.size());
    for (const PageStore::Entry& entry : read_)
        entries.push_back(entry.kept);
    return entries;
}

KeptRead PageBoardStorage::read(const KeptEntry& entry) {
    const auto stored = std::find_if(read_.begin(), read_.end(), [&entry](const PageStore::Entry& each) {
        return each.kept.id == entry.id;
    });
    // An id missing from the snapshot and an entry without bytes give the same cause.
    if (stored == read_.end() || !stored->bytes) return {std::nullopt, "it cannot be read"};
    try {
        return {boardOfChunkData(*stored->bytes), ""};
    } catch (const BoardFormatError& error) {
        return {std::nullopt, error.what()};
    }
}

void PageBoardStorage::keep(const KeepRequest& request) {
    if (!request.board) return;
    store_->put(request.number, boardChunkData(*request.board));
    // After put(), so that the new board is in the store's memory when old ones are pruned.
    if (request.thenPrune) pruneOldBoards();
}

std::optional<KeepFailure> PageBoardStorage::takeFailure() {
    switch (store_->takeFailure()) {
        case PageStore::Failure::none: return std::nullopt;
        case PageStore::Failure::noStorage: return KeepFailure{"", "this browser keeps no data for the page"};
        case PageStore::Failure::full: return KeepFailure{"", "the browser's storage for the page is full"};
        case PageStore::Failure::refused: return KeepFailure{"", "the browser refused to keep it"};
    }
    // Reached only by a value outside the enum.
    return std::nullopt;
}

void PageBoardStorage::remove(const std::vector<KeptEntry>& entries) {
    for (const KeptEntry& entry : entries) {
        // Live entries stay even when the caller lists them.
        if (!entry.live) store_->remove(entry.id);
    }
}

}  // namespace glow
