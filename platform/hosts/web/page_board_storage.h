#pragma once

// The page's storage of kept boards, as plain C++ (also built natively for
// the tests). The page's script (page_art.js) holds the kept boards in the
// browser's IndexedDB: it reads them all into memory before the program
// starts, and writes each board through at once, in a transaction the
// browser commits to the disk before it reports it done. So nothing here
// waits: reads are from memory, and a write's failure comes back a moment
// later.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/keeping/board_storage.h"

namespace glow {

// What the page's script does with the browser's storage.
class PageStore {
public:
    // A kept board as the store holds it: its bytes (the board chunk's
    // data), or nothing where they cannot be read.
    struct Entry {
        KeptEntry kept;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    // Why a write failed.
    enum class Failure { none, noStorage, full, refused };

    virtual ~PageStore() = default;
    virtual std::vector<Entry> entries() = 0;
    // This page's board `number`, in memory at once and in the store soon.
    virtual void put(int number, std::span<const std::uint8_t> bytes) = 0;
    virtual void remove(const std::string& key) = 0;
    // The failure of a write since the last call.
    virtual Failure takeFailure() = 0;
    // See BoardStorage::newsTold.
    virtual bool newsTold(const std::string& host) {
        static_cast<void>(host);
        return true;
    }
    virtual void rememberNewsTold(const std::string& host) { static_cast<void>(host); }
};

class PageBoardStorage final : public BoardStorage {
public:
    explicit PageBoardStorage(std::unique_ptr<PageStore> store) : store_(std::move(store)) {}

    // The page's storage is the browser's, for this page alone.
    std::optional<KeepFailure> refusal() override { return std::nullopt; }
    std::vector<KeptEntry> entries() override;
    KeptRead read(const KeptEntry& entry) override;
    void keep(const KeepRequest& request) override;
    std::optional<KeepFailure> takeFailure() override;
    // The browser writes on its own time; its failures come later.
    void waitUntilKept() override {}
    // The page keeps no journal.
    void journalKey(std::int64_t, const KeyText&) override {}
    void journalGesture(std::int64_t, const Gesture&) override {}
    void remove(const std::vector<KeptEntry>& entries) override;
    bool newsTold(const std::string& host) override { return store_->newsTold(host); }
    void rememberNewsTold(const std::string& host) override { store_->rememberNewsTold(host); }

private:
    std::unique_ptr<PageStore> store_;
    std::vector<PageStore::Entry> read_;  // what entries() last gave, for read()
};

}  // namespace glow
