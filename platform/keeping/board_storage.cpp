#include "platform/keeping/board_storage.h"

#include <algorithm>
#include <tuple>

namespace glow {

void BoardStorage::pruneOldBoards() {
    const std::vector<KeptEntry> old = entriesToPrune(entries());
    if (!old.empty()) remove(old);
}

namespace {

// Whether `a` is newer than `b`; `latestA` and `latestB`, their runs'
// latest writing.
bool newer(const KeptEntry& a, std::int64_t latestA, const KeptEntry& b, std::int64_t latestB) {
    return std::tie(a.runSequence, latestA, a.run, a.number, a.keptAtMs, a.id) >
           std::tie(b.runSequence, latestB, b.run, b.number, b.keptAtMs, b.id);
}

}  // namespace

void sortNewestFirst(std::vector<KeptEntry>& entries) {
    // Runs of one sequence (two that began at once, or of names without
    // one) go by their latest writing.
    std::vector<std::int64_t> latest(entries.size());
    for (std::size_t at = 0; at < entries.size(); ++at) {
        for (const KeptEntry& other : entries) {
            if (other.run == entries[at].run) latest[at] = std::max(latest[at], other.keptAtMs);
        }
    }
    // An insertion sort of the entries' places: a few hundred entries at
    // the most, and a small part of the page's code where std::sort of
    // the entries would be a large one.
    std::vector<std::size_t> order;
    order.reserve(entries.size());
    for (std::size_t at = 0; at < entries.size(); ++at) {
        std::size_t place = order.size();
        while (place > 0 &&
               newer(entries[at], latest[at], entries[order[place - 1]], latest[order[place - 1]]))
            --place;
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(place), at);
    }
    std::vector<KeptEntry> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t at : order)
        sorted.push_back(std::move(entries[at]));
    entries = std::move(sorted);
}

std::vector<KeptEntry> entriesToPrune(std::vector<KeptEntry> entries, std::size_t most) {
    if (entries.size() <= most) return {};
    sortNewestFirst(entries);
    std::vector<KeptEntry> old;
    for (std::size_t at = std::max<std::size_t>(most, 1); at < entries.size(); ++at) {
        if (!entries[at].live) old.push_back(entries[at]);
    }
    return old;
}

}  // namespace glow
