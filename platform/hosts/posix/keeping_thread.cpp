/*
 * Wraps another storage so that a worker thread does its writing. Journal lines gather without a
 * lock in a buffer on the caller's side, and a keep moves them with its request into a queue under
 * the mutex. The worker takes one piece of work at a time and writes it with the mutex released,
 * while a flag marks the wrapped storage as in use. Calls that need the storage at once first wait
 * for an empty queue and a clear flag.
 */
#include "platform/hosts/posix/keeping_thread.h"

#include <utility>

#include "platform/hosts/posix/host_signals.h"

namespace glow {

StorageOnThread::StorageOnThread(std::unique_ptr<BoardStorage> storage) : storage_(std::move(storage)) {
    thread_ = threadTakingNoSignals([this] { writeWhatComes(); });
}

StorageOnThread::~StorageOnThread() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

std::unique_lock<std::mutex> StorageOnThread::idle() {
    std::unique_lock lock(mutex_);
    // The worker empties the queue before it writes, so an empty queue alone does not mean idle.
    // The returned lock keeps it from taking new work while the caller uses the storage.
    written_.wait(lock, [this] { return !writing_ && handed_.empty(); });
    return lock;
}

std::optional<KeepFailure> StorageOnThread::refusal() {
    const auto lock = idle();
    return storage_->refusal();
}

std::vector<KeptEntry> StorageOnThread::entries() {
    const auto lock = idle();
    return storage_->entries();
}

KeptRead StorageOnThread::read(const KeptEntry& entry) {
    const auto lock = idle();
    return storage_->read(entry);
}

std::string StorageOnThread::keptKeys(const KeptEntry& entry) {
    const auto lock = idle();
    return storage_->keptKeys(entry);
}

bool StorageOnThread::newsTold(const std::string& host) {
    const auto lock = idle();
    return storage_->newsTold(host);
}

void StorageOnThread::rememberNewsTold(const std::string& host) {
    const auto lock = idle();
    storage_->rememberNewsTold(host);
}

void StorageOnThread::remove(const std::vector<KeptEntry>& entries) {
    const auto lock = idle();
    storage_->remove(entries);
}

void StorageOnThread::keep(const KeepRequest& request) {
    {
        const std::lock_guard lock(mutex_);
        // Only the last board of a run's file is worth writing.
        if (!handed_.empty() && handed_.back().request.number == request.number) {
            Work& last = handed_.back();
            last.journal.insert(last.journal.end(), std::make_move_iterator(journal_.begin()),
                                std::make_move_iterator(journal_.end()));
            // A request without a board leaves the waiting one in place: board A, then none, for
            // run number 2 still writes A. A prune once asked for stays asked for.
            if (request.board) last.request.board = request.board;
            last.request.thenPrune = last.request.thenPrune || request.thenPrune;
        } else {
            handed_.push_back({std::move(journal_), request});
        }
        journal_.clear();
    }
    wake_.notify_one();
}

std::optional<KeepFailure> StorageOnThread::takeFailure() {
    const std::lock_guard lock(mutex_);
    return std::exchange(failure_, std::nullopt);
}

void StorageOnThread::waitUntilKept() { idle(); }

void StorageOnThread::journalKey(std::int64_t atHundredths, const KeyText& key) {
    journal_.push_back({atHundredths, key, std::nullopt});
}

void StorageOnThread::journalGesture(std::int64_t atHundredths, const Gesture& gesture) {
    journal_.push_back({atHundredths, {}, gesture});
}

void StorageOnThread::writeWhatComes() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !handed_.empty() || quit_; });
        // Quitting counts only once the queue is empty, so the destructor's join waits for all
        // handed-over work.
        if (handed_.empty()) return;
        Work work = std::move(handed_.front());
        handed_.pop_front();
        writing_ = true;
        lock.unlock();
        // The lines go in before the keep, which is what writes them in a storage that buffers its
        // journal.
        for (const JournalLine& line : work.journal) {
            if (line.gesture) {
                storage_->journalGesture(line.atHundredths, *line.gesture);
            } else {
                storage_->journalKey(line.atHundredths, line.key);
            }
        }
        storage_->keep(work.request);
        std::optional<KeepFailure> failure = storage_->takeFailure();
        lock.lock();
        writing_ = false;
        // A later success does not erase a failure nobody has taken yet.
        if (failure) failure_ = std::move(failure);
        written_.notify_all();
    }
}

}  // namespace glow
