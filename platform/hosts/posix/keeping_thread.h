#pragma once

// A storage of kept boards that writes on a thread of its own: the host
// hands it a board and goes on at once, so that writing and syncing never
// hold up a key. Everything else (listing, reading) waits until what was
// handed over is written, and then runs on the caller's thread.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/keeping/board_storage.h"

namespace glow {

class StorageOnThread final : public BoardStorage {
public:
    // Throws std::system_error when the thread cannot start.
    explicit StorageOnThread(std::unique_ptr<BoardStorage> storage);
    // Writes what was handed over, then ends the thread.
    ~StorageOnThread() override;
    StorageOnThread(const StorageOnThread&) = delete;
    StorageOnThread& operator=(const StorageOnThread&) = delete;

    std::optional<KeepFailure> refusal() override;
    std::vector<KeptEntry> entries() override;
    KeptRead read(const KeptEntry& entry) override;
    std::string keptKeys(const KeptEntry& entry) override;
    bool newsTold(const std::string& host) override;
    void rememberNewsTold(const std::string& host) override;
    void keep(const KeepRequest& request) override;
    std::optional<KeepFailure> takeFailure() override;
    void waitUntilKept() override;
    void journalKey(std::int64_t atHundredths, const KeyText& key) override;
    void journalGesture(std::int64_t atHundredths, const Gesture& gesture) override;
    void remove(const std::vector<KeptEntry>& entries) override;

private:
    // A key or a gesture for the journal, in the order they came.
    struct JournalLine {
        std::int64_t atHundredths = 0;
        KeyText key;
        std::optional<Gesture> gesture;
    };
    struct Work {
        std::vector<JournalLine> journal;
        KeepRequest request;
    };
    void writeWhatComes();
    std::unique_lock<std::mutex> idle();

    std::unique_ptr<BoardStorage> storage_;  // the thread's while `writing_`, else the mutex holder's
    std::vector<JournalLine> journal_;       // the caller's until handed over with a keep
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::deque<Work> handed_;
    std::optional<KeepFailure> failure_;
    bool writing_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace glow
