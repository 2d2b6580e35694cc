// The keeping's rules (platform/keeping/board_keeping.h), held to both
// storages the hosts use: the kept boards' folder of the desktop, through
// its writing thread, and the page's storage over an in-memory store that
// behaves as the page's script does (writes in memory at once, their
// failures a moment later). Then what the folder alone does: its names, its
// journal, its syncs, its locks.

#include "platform/keeping/board_keeping.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/scripted_run.h"
#include "platform/boards/board_chunk.h"
#include "platform/boards/board_planner.h"
#include "platform/boards/kept_time.h"
#include "platform/hosts/posix/desktop_keeping.h"
#include "platform/hosts/posix/file_writing.h"
#include "platform/hosts/posix/kept_boards_folder.h"
#include "platform/hosts/web/page_board_storage.h"
#include "platform/script/script.h"
#include "platform/script/script_writing.h"
#include "tests/boards.h"
#include "tests/posix/temporary_folder.h"
#include "tests/queued_entries.h"

namespace glow {
namespace {

namespace fs = std::filesystem;
using test::randomBoard;
using Clock = BoardKeeping::Clock;

std::int64_t msSince1970(std::chrono::system_clock::time_point when) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}
std::int64_t minutesAgoMs(int minutes) {
    return msSince1970(std::chrono::system_clock::now() - std::chrono::minutes(minutes));
}

std::string contentsOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A storage as the tests see it from outside: boards of earlier runs put
// in as that storage keeps them, what it holds, and a way to fill it up.
class StorageKind {
public:
    virtual ~StorageKind() = default;
    // The storage of a run starting now.
    virtual KeepingPlace place() = 0;
    // A finished run's board, or a damaged one.
    virtual void plantBoard(std::uint64_t sequence, const Board& board, std::int64_t keptAtMs) = 0;
    virtual void plantDamaged(std::uint64_t sequence, std::int64_t keptAtMs) = 0;
    virtual bool damagedAsPlanted() = 0;
    // Every board that reads, and how many entries there are.
    virtual std::multiset<std::string> boards() = 0;
    virtual std::size_t entryCount() = 0;
    // No room for another board, and room again.
    virtual void fill() = 0;
    virtual void unfill() = 0;
};

std::string chunkOf(const Board& board) {
    const std::vector<std::uint8_t> data = boardChunkData(board);
    return {data.begin(), data.end()};
}

class FolderKind final : public StorageKind {
public:
    ~FolderKind() override { unfill(); }

    KeepingPlace place() override { return desktopKeepingPlace(folder_); }

    void plantBoard(std::uint64_t sequence, const Board& board, std::int64_t keptAtMs) override {
        plant(sequence, keptBoardBytes(board), keptAtMs);
    }
    void plantDamaged(std::uint64_t sequence, std::int64_t keptAtMs) override {
        damaged_ = plant(sequence, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}, keptAtMs);
    }
    bool damagedAsPlanted() override { return contentsOf(damaged_) == "not a png"; }

    std::multiset<std::string> boards() override {
        std::multiset<std::string> found;
        for (const fs::path& path : boardFiles()) {
            try {
                found.insert(chunkOf(readKeptBoard(path)));
            } catch (const std::exception&) {
                // Damaged: not a board.
            }
        }
        return found;
    }
    std::size_t entryCount() override { return boardFiles().size(); }

    // Past a file size limit every write of a board fails, as on a full disk.
    void fill() override {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &limit);
        filled_ = true;
    }
    void unfill() override {
        if (filled_) setrlimit(RLIMIT_FSIZE, &before_);
        filled_ = false;
    }

    const fs::path& folder() const { return folder_; }

private:
    fs::path plant(std::uint64_t sequence, const std::vector<std::uint8_t>& bytes, std::int64_t keptAtMs) {
        fs::create_directories(folder_);
        fs::permissions(folder_, fs::perms::owner_all);  // the user's alone, as the keeping makes it
        std::array<char, 64> name{};
        std::snprintf(name.data(), name.size(), "board-%06llu-20261220-000000-%llu.png",
                      static_cast<unsigned long long>(sequence), static_cast<unsigned long long>(sequence));
        fs::path path = folder_ / name.data();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        fs::last_write_time(
            path, fs::file_time_type::clock::now() + (std::chrono::milliseconds(keptAtMs) -
                                                      std::chrono::system_clock::now().time_since_epoch()));
        return path;
    }

    std::vector<fs::path> boardFiles() const {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder_, error)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("board-") && name.ends_with(".png")) found.push_back(entry.path());
        }
        return found;
    }

    TemporaryFolder temporary_;
    fs::path folder_ = temporary_.path() / "state" / "glowmarquint";
    fs::path damaged_;
    rlimit before_{};
    bool filled_ = false;
};

// What the page's script holds: the database, and the runs still going.
struct PageDatabase {
    std::vector<PageStore::Entry> entries;
    std::set<std::string> liveRuns;
    std::set<std::string> startedHosts;  // the script's marks in local storage
    bool full = false;
    int runs = 0;
};

// A page store with the script's semantics: a run takes the next sequence;
// a board is in the page's memory at once and in the database unless that
// is full, which the next takeFailure says.
class MemoryPageStore final : public PageStore {
public:
    explicit MemoryPageStore(std::shared_ptr<PageDatabase> database) : database_(std::move(database)) {
        run_ = "page-" + std::to_string(++database_->runs);
        for (const Entry& entry : database_->entries)
            sequence_ = std::max(sequence_, entry.kept.runSequence + 1);
        database_->liveRuns.insert(run_);
    }
    ~MemoryPageStore() override { database_->liveRuns.erase(run_); }
    MemoryPageStore(const MemoryPageStore&) = delete;
    MemoryPageStore& operator=(const MemoryPageStore&) = delete;

    std::vector<Entry> entries() override {
        std::vector<Entry> entries = database_->entries;
        for (const Entry& own : unstored_) {
            if (std::none_of(entries.begin(), entries.end(),
                             [&own](const Entry& entry) { return entry.kept.id == own.kept.id; }))
                entries.push_back(own);
        }
        for (Entry& entry : entries)
            entry.kept.live = database_->liveRuns.contains(entry.kept.run);
        return entries;
    }
    void put(int number, std::span<const std::uint8_t> bytes) override {
        Entry entry;
        entry.kept = {.id = run_ + "-" + std::to_string(number),
                      .run = run_,
                      .runSequence = sequence_,
                      .number = number,
                      .keptAtMs = msSince1970(std::chrono::system_clock::now())};
        entry.bytes = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        std::vector<Entry>& into = database_->full ? unstored_ : database_->entries;
        std::erase_if(into, [&entry](const Entry& other) { return other.kept.id == entry.kept.id; });
        into.push_back(entry);
        if (database_->full) failure_ = Failure::full;
    }
    void remove(const std::string& key) override {
        std::erase_if(database_->entries, [&key](const Entry& entry) { return entry.kept.id == key; });
    }
    Failure takeFailure() override { return std::exchange(failure_, Failure::none); }
    bool newsTold(const std::string& host) override { return database_->startedHosts.contains(host); }
    void rememberNewsTold(const std::string& host) override { database_->startedHosts.insert(host); }

private:
    std::shared_ptr<PageDatabase> database_;
    std::string run_;
    std::uint64_t sequence_ = 1;
    std::vector<Entry> unstored_;
    Failure failure_ = Failure::none;
};

class PageKind final : public StorageKind {
public:
    KeepingPlace place() override {
        return {std::make_unique<PageBoardStorage>(std::make_unique<MemoryPageStore>(database_)), ""};
    }
    void plantBoard(std::uint64_t sequence, const Board& board, std::int64_t keptAtMs) override {
        plant(sequence, boardChunkData(board), keptAtMs);
    }
    void plantDamaged(std::uint64_t sequence, std::int64_t keptAtMs) override {
        plant(sequence, kDamaged, keptAtMs);
    }
    bool damagedAsPlanted() override {
        return std::any_of(database_->entries.begin(), database_->entries.end(),
                           [](const PageStore::Entry& entry) { return entry.bytes == kDamaged; });
    }
    std::multiset<std::string> boards() override {
        std::multiset<std::string> found;
        for (const PageStore::Entry& entry : database_->entries) {
            if (entry.bytes && entry.bytes != kDamaged)
                found.insert({entry.bytes->begin(), entry.bytes->end()});
        }
        return found;
    }
    std::size_t entryCount() override { return database_->entries.size(); }
    void fill() override { database_->full = true; }
    void unfill() override { database_->full = false; }

private:
    // A chunk of 10 x 10 cells.
    inline static const std::vector<std::uint8_t> kDamaged{1, 10, 10};

    void plant(std::uint64_t sequence, std::vector<std::uint8_t> bytes, std::int64_t keptAtMs) {
        const std::string run = "planted-" + std::to_string(sequence);
        PageStore::Entry entry;
        entry.kept = {
            .id = run + "-1", .run = run, .runSequence = sequence, .number = 1, .keptAtMs = keptAtMs};
        entry.bytes = std::move(bytes);
        database_->entries.push_back(std::move(entry));
    }

    std::shared_ptr<PageDatabase> database_ = std::make_shared<PageDatabase>();
};

struct Storage {
    const char* name;
    std::function<std::unique_ptr<StorageKind>()> make;
};

void PrintTo(const Storage& storage, std::ostream* out) { *out << storage.name; }

// One run on a host, as the test drives it: its board is the test's, its
// clock moves when the test says, and the keys it takes are what its hand
// gives from the queue, as a host takes them.
struct HostRun {
    ViewedBoard viewed;
    Clock::time_point now{std::chrono::hours(1)};
    InputQueue queue;
    EditorHand hand;
    BoardKeeping keeping{[this] { return now; }};
    std::vector<Notice> notices;

    HostRun(StorageKind& kind, std::optional<OpenedBoard> opened = std::nullopt, const HostNews& news = {}) {
        const BoardHandling handling{[this] { return viewed; }, std::move(opened)};
        hand.start(handling);
        keeping.start(handling, kind.place(), hand, news);
    }
    ~HostRun() { keeping.finish(); }
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;

    // The keys the host takes from its queue up to its end, the host's
    // actions done on the way.
    std::vector<KeyText> take() {
        std::vector<KeyText> keys;
        for (;;) {
            const KeyText key = hand.takeKey(queue, [this](HostAction action) {
                if (action == HostAction::bringBackBoard) notices.push_back(keeping.bringBack(queue));
                if (action == HostAction::typeOpenedBoard) notices.push_back(keeping.typeOpenedBoard(queue));
            });
            if (key.empty()) return keys;
            keeping.recordKeyAndTypeOpenedBoard(key, queue);
            keys.push_back(key);
        }
    }
    // A key the user typed that made the board `board`.
    void typed(const Board& board) {
        queue.pushKey("R");
        take();
        viewed = {board, RunStage::editing};
    }
    // Kept, as a host keeps at its next poll a second later.
    std::optional<Notice> keepASecondLater() {
        now += std::chrono::seconds(1);
        std::optional<Notice> failure = keeping.keepIfDue();
        keeping.waitUntilKept();
        if (!failure) failure = keeping.keepIfDue();
        return failure;
    }
};

// The keys that type `board` in where the program shows `from`: what the
// hand plans for a board opened or brought back, keys typed after it
// behind them.
std::vector<KeyText> typing(const Board& board, const ViewedBoard& from, std::vector<KeyText> then = {}) {
    const BoardPosition cursor = from.stage == RunStage::beforeEditing ? BoardPosition{1, 1} : from.cursor;
    std::vector<KeyText> keys = planKeys(from, {board, cursor, from.clipboard});
    keys.insert(keys.end(), then.begin(), then.end());
    return keys;
}

class Keeping : public ::testing::TestWithParam<Storage> {
protected:
    std::unique_ptr<StorageKind> kind = GetParam().make();
};

INSTANTIATE_TEST_SUITE_P(Storages, Keeping,
                         ::testing::Values(Storage{"folder", [] { return std::make_unique<FolderKind>(); }},
                                           Storage{"page", [] { return std::make_unique<PageKind>(); }}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_P(Keeping, TheStartOffersTheNewestKeptBoardAndCtrlOTypesItBeforeLaterKeys) {
    kind->plantBoard(1, randomBoard(1), minutesAgoMs(60));
    kind->plantBoard(2, randomBoard(2), minutesAgoMs(2));
    HostRun run(*kind);
    ASSERT_TRUE(run.keeping.startNotice());
    EXPECT_EQ(run.keeping.startNotice()->text(),
              "Ctrl+O brings back the board of " + keptTimeText(minutesAgoMs(2) / 1000));
    EXPECT_EQ(run.keeping.startNotice()->lasting, NoticeLasting::whileTitleShows);

    run.queue.pushKey("q");  // typed after Ctrl+O: comes after the board
    EXPECT_TRUE(run.keeping.bringBack(run.queue).text().starts_with("Brought back the board of "));
    EXPECT_EQ(run.take(), typing(randomBoard(2), run.viewed, {"q"}));
}

// A host's news shows the first time it starts where boards are kept, with
// nothing else to say then; never again, and not while something else
// takes the title screen.
TEST_P(Keeping, AHostsNewsIsToldTheFirstTimeItStarts) {
    const HostNews window{"window", "New: the window's keys"};
    const HostNews terminal{"terminal", "New: the terminal's keys"};
    {
        HostRun first(*kind, std::nullopt, window);
        ASSERT_TRUE(first.keeping.startNotice());
        EXPECT_EQ(first.keeping.startNotice()->text(), window.words);
        EXPECT_EQ(first.keeping.startNotice()->lasting, NoticeLasting::whileTitleShows);
    }
    // A run that ended before its title screen's key: it is told again.
    {
        HostRun again(*kind, std::nullopt, window);
        ASSERT_TRUE(again.keeping.startNotice()) << "a start that never got a key told it";
        again.queue.pushKey("q");
        again.take();
    }
    EXPECT_FALSE(HostRun(*kind, std::nullopt, window).keeping.startNotice()) << "told twice";
    {
        HostRun opening(*kind, OpenedBoard{randomBoard(4), "art.png"}, terminal);
        ASSERT_TRUE(opening.keeping.startNotice());
        EXPECT_EQ(opening.keeping.startNotice()->text(), "Opened art.png: it comes after the title screen");
    }
    kind->plantBoard(1, randomBoard(5), minutesAgoMs(1));
    {
        HostRun offering(*kind, std::nullopt, terminal);
        ASSERT_TRUE(offering.keeping.startNotice());
        EXPECT_TRUE(offering.keeping.startNotice()->text().starts_with("Ctrl+O brings back"));
    }
}

TEST_P(Keeping, NothingIsBroughtBackOnTheFarewellScreenOrWhereNoneIsKept) {
    HostRun run(*kind);
    EXPECT_FALSE(run.keeping.startNotice());
    EXPECT_EQ(run.keeping.bringBack(run.queue).text(), "No other kept board to bring back");
    kind->plantBoard(1, randomBoard(3), minutesAgoMs(1));
    run.viewed.stage = RunStage::farewell;
    EXPECT_EQ(run.keeping.bringBack(run.queue).text(),
              "Ctrl+O brings a board back on the title screen and in the editor");
    EXPECT_TRUE(run.queue.empty());
}

// The board on the screen is kept first and comes back with the next
// Ctrl+O; toggling so keeps no board twice.
TEST_P(Keeping, CtrlOInTheEditorKeepsTheScreensBoardFirstAndTogglingKeepsNothingTwice) {
    kind->plantBoard(1, randomBoard(4), minutesAgoMs(2));
    HostRun run(*kind);
    run.typed(randomBoard(5));
    run.keeping.bringBack(run.queue);
    EXPECT_EQ(run.take(), typing(randomBoard(4), run.viewed));
    run.viewed.board = randomBoard(4);
    run.keeping.bringBack(run.queue);
    EXPECT_EQ(run.take(), typing(randomBoard(5), run.viewed));
    EXPECT_EQ(kind->boards(), (std::multiset{chunkOf(randomBoard(4)), chunkOf(randomBoard(5))}));

    run.viewed.board = randomBoard(5);
    for (int press = 0; press < 20; ++press) {
        run.keeping.bringBack(run.queue);
        run.take();
        run.viewed.board = run.viewed.board == randomBoard(5) ? randomBoard(4) : randomBoard(5);
        run.keepASecondLater();
    }
    EXPECT_EQ(kind->entryCount(), 2u);
}

TEST_P(Keeping, AnOpenedBoardIsTypedBehindTheTitleKeyAndOneOpenedLaterInItsTurn) {
    HostRun run(*kind, OpenedBoard{randomBoard(6), "art.png"});
    ASSERT_TRUE(run.keeping.startNotice());
    EXPECT_EQ(run.keeping.startNotice()->text(), "Opened art.png: it comes after the title screen");
    run.queue.pushKey("\r");
    run.queue.pushKey("z");  // typed after the title key
    std::vector<KeyText> expected{"\r"};
    for (const KeyText& key : typing(randomBoard(6), run.viewed, {"z"}))
        expected.push_back(key);
    EXPECT_EQ(run.take(), expected);

    // In the editor: after the keys typed before it, the board on the
    // screen kept first.
    run.viewed = {randomBoard(7), RunStage::editing};
    run.queue.pushKey("y");
    EXPECT_FALSE(run.keeping.open({randomBoard(8), "later.ans"}, run.queue));
    run.queue.pushKey("x");
    expected = {"y"};
    for (const KeyText& key : typing(randomBoard(8), run.viewed, {"x"}))
        expected.push_back(key);
    EXPECT_EQ(run.take(), expected);
    ASSERT_EQ(run.notices.size(), 1u);
    EXPECT_EQ(run.notices[0].text(), "Opened later.ans");
    EXPECT_EQ(kind->boards(), std::multiset{chunkOf(randomBoard(7))});
}

TEST_P(Keeping, KeepsAtMostOnceASecondAndNeverABlankOrUnchangedBoard) {
    HostRun run(*kind);
    EXPECT_FALSE(run.keeping.keepDue()) << "nothing changed";
    run.typed(randomBoard(9));
    EXPECT_EQ(run.keeping.keepDue(), run.now);
    run.keeping.keepIfDue();
    run.keeping.waitUntilKept();
    EXPECT_EQ(kind->boards(), std::multiset{chunkOf(randomBoard(9))});

    run.typed(randomBoard(10));
    run.now += std::chrono::milliseconds(900);
    run.keeping.keepIfDue();
    run.keeping.waitUntilKept();
    EXPECT_EQ(kind->boards(), std::multiset{chunkOf(randomBoard(9))}) << "kept again within the second";
    run.keepASecondLater();
    EXPECT_EQ(kind->boards(), std::multiset{chunkOf(randomBoard(10))});

    run.typed(Board{});
    run.keepASecondLater();
    EXPECT_EQ(kind->boards(), std::multiset{chunkOf(randomBoard(10))}) << "a blank board is not kept";
    EXPECT_EQ(kind->entryCount(), 1u);
}

TEST_P(Keeping, AFailureToKeepIsSaidOnceAndTheBoardTriedAgain) {
    HostRun run(*kind);
    kind->fill();
    run.typed(randomBoard(11));
    run.keeping.keepIfDue();
    run.keeping.waitUntilKept();
    const auto failure = run.keeping.keepIfDue();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->text().starts_with("Board not kept: ")) << failure->text();
    EXPECT_TRUE(failure->failed);
    ASSERT_TRUE(run.keeping.keepDue()) << "tried again";
    EXPECT_FALSE(run.keepASecondLater()) << "the same failure is said once";
    kind->unfill();
    EXPECT_FALSE(run.keepASecondLater());
    EXPECT_EQ(kind->boards(), std::multiset{chunkOf(randomBoard(11))});
}

// A board brought back is read, not written: a full storage still gives it.
TEST_P(Keeping, WithTheStorageFullCtrlOBringsTheBoardBackAndSaysWhatWasNotKept) {
    kind->plantBoard(1, randomBoard(12), minutesAgoMs(5));
    HostRun run(*kind);
    kind->fill();
    run.typed(randomBoard(13));
    const Notice notice = run.keeping.bringBack(run.queue);
    EXPECT_TRUE(notice.text().starts_with("Brought back the board of " +
                                          keptTimeText(minutesAgoMs(5) / 1000) + "; board not kept: "))
        << notice.text();
    EXPECT_TRUE(notice.failed);
    EXPECT_EQ(run.take(), typing(randomBoard(12), run.viewed));
}

TEST_P(Keeping, ADamagedBoardIsNamedPassedOverAndLeftAsItIs) {
    kind->plantBoard(1, randomBoard(14), minutesAgoMs(30));
    kind->plantDamaged(2, minutesAgoMs(20));
    {
        HostRun run(*kind);
        ASSERT_TRUE(run.keeping.startNotice());
        const std::string text = run.keeping.startNotice()->text();
        EXPECT_TRUE(text.starts_with("Ctrl+O brings back the board of " +
                                     keptTimeText(minutesAgoMs(30) / 1000) + "; damaged, left as it is: "))
            << text;
        run.keeping.bringBack(run.queue);
        EXPECT_EQ(run.take(), typing(randomBoard(14), run.viewed));
        run.typed(randomBoard(19));
    }
    EXPECT_TRUE(kind->damagedAsPlanted());
    // Kept since, the newer board is offered alone: older damage is not news.
    HostRun later(*kind);
    EXPECT_EQ(later.keeping.startNotice()->text().find("damaged"), std::string::npos)
        << later.keeping.startNotice()->text();
}

TEST_P(Keeping, WhereNoBoardReadsTheDamageIsSaidAndNothingTyped) {
    kind->plantDamaged(1, minutesAgoMs(20));
    HostRun run(*kind);
    ASSERT_TRUE(run.keeping.startNotice());
    EXPECT_TRUE(run.keeping.startNotice()->text().starts_with("A kept board is damaged ("))
        << run.keeping.startNotice()->text();
    EXPECT_TRUE(run.keeping.startNotice()->failed);
    EXPECT_TRUE(run.keeping.bringBack(run.queue).text().starts_with("A kept board is damaged ("));
    EXPECT_TRUE(run.queue.empty());
    EXPECT_TRUE(kind->damagedAsPlanted());
}

// A clock that ran ahead in one run does not put its board before later runs.
TEST_P(Keeping, ABoardDatedAheadComesAfterTheRunsThatCameLaterAndSaysItsYear) {
    const auto ahead = std::chrono::system_clock::now() + std::chrono::hours(24 * 365 * 3);
    kind->plantBoard(1, randomBoard(15), msSince1970(ahead));
    kind->plantBoard(2, randomBoard(16), minutesAgoMs(1));
    HostRun run(*kind);
    run.keeping.bringBack(run.queue);
    EXPECT_EQ(run.take(), typing(randomBoard(16), run.viewed));
    run.viewed.board = randomBoard(16);
    const Notice notice = run.keeping.bringBack(run.queue);
    EXPECT_EQ(run.take(), typing(randomBoard(15), run.viewed));
    const std::time_t aheadSeconds = std::chrono::system_clock::to_time_t(ahead);
    std::tm local{};
    localtime_r(&aheadSeconds, &local);
    EXPECT_NE(notice.text().find(std::to_string(local.tm_year + 1900)), std::string::npos) << notice.text();
}

// A long run, then more short runs than are kept: the long run's board
// stays, and so does the newest.
TEST_P(Keeping, PruningLeavesTheBoardsOfRunsStillGoing) {
    HostRun longRun(*kind);
    longRun.typed(randomBoard(17));
    longRun.keepASecondLater();
    for (std::uint32_t shortRun = 1; shortRun <= kMostBoardsKept + 1; ++shortRun) {
        HostRun run(*kind);
        run.typed(randomBoard(100 + shortRun));
        run.keepASecondLater();
    }
    const std::multiset<std::string> boards = kind->boards();
    EXPECT_TRUE(boards.contains(chunkOf(randomBoard(17)))) << "the long run's board was pruned";
    EXPECT_TRUE(boards.contains(chunkOf(randomBoard(100 + kMostBoardsKept + 1))));
    EXPECT_FALSE(boards.contains(chunkOf(randomBoard(101))));
    EXPECT_EQ(kind->entryCount(), kMostBoardsKept + 1);
    longRun.typed(randomBoard(18));
    EXPECT_FALSE(longRun.keepASecondLater());
}

TEST(KeptBoardOrder, PruningTakesTheOldestNeverALiveRunsNorTheNewest) {
    const auto entry = [](const char* id, std::uint64_t sequence, int number, bool live = false) {
        return KeptEntry{.id = id,
                         .run = std::to_string(sequence),
                         .runSequence = sequence,
                         .number = number,
                         .live = live};
    };
    const std::vector<KeptEntry> entries{entry("a", 1, 1, true), entry("b", 2, 1), entry("c", 3, 1),
                                         entry("d", 3, 2), entry("e", 4, 1)};
    const auto ids = [](const std::vector<KeptEntry>& pruned) {
        std::vector<std::string> names(pruned.size());
        std::transform(pruned.begin(), pruned.end(), names.begin(),
                       [](const KeptEntry& each) { return each.id; });
        return names;
    };
    EXPECT_EQ(ids(entriesToPrune(entries, 5)), std::vector<std::string>{});
    EXPECT_EQ(ids(entriesToPrune(entries, 2)), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(ids(entriesToPrune(entries, 0)), (std::vector<std::string>{"d", "c", "b"}));
}

TEST(KeptTime, SaysTheYearWhereItIsNotThisYears) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 21;
    local.tm_hour = 14;
    local.tm_min = 32;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    EXPECT_EQ(keptTimeText(when, when + 60), "21 Dec 14:32");
    EXPECT_EQ(keptTimeText(when, when + 20 * 24 * 60 * 60), "21 Dec 2026 14:32");
}

// The folder alone: its place, its names, its journal, its syncs.

TEST(KeptBoardsFolder, IsTheStateHomesWhereThatIsAnAbsolutePath) {
    const fs::path home = "/home/ann";
    EXPECT_EQ(keptBoardsFolder("/var/state", home), "/var/state/glowmarquint");
    EXPECT_EQ(keptBoardsFolder("", home), "/home/ann/.local/state/glowmarquint");
    EXPECT_EQ(keptBoardsFolder("relative/state", home), "/home/ann/.local/state/glowmarquint");
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(KeptBoardsFolder, EachRunTakesTheNextPlaceAndARunThatKeptNothingLeavesNothing) {
    TemporaryFolder temporary;
    const fs::path folder = temporary.path() / "state" / "glowmarquint";
    {
        FolderBoardStorage idle({folder, "20261221-143205-7", 0});
        idle.journalKey(100, "\r");
        idle.keep({});
    }
    EXPECT_FALSE(fs::exists(folder)) << "a run that kept no board leaves nothing";
    FolderBoardStorage first({folder, "20261221-143205-7", 0});
    first.keep({.number = 1, .board = randomBoard(1)});
    first.keep({.number = 2, .board = randomBoard(2)});
    FolderBoardStorage second({folder, "20261221-150000-8", 0});
    second.keep({.number = 1, .board = randomBoard(3)});
    EXPECT_FALSE(first.takeFailure());
    EXPECT_FALSE(second.takeFailure());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{
                  "board-000001-20261221-143205-7-2.png", "board-000001-20261221-143205-7.png",
                  "board-000002-20261221-150000-8.png", "keys-000001-20261221-143205-7.replay",
                  "keys-000002-20261221-150000-8.replay"}));
}

// A board is on the disk before it takes its name: a power cut leaves the
// old one or the new one whole.
TEST(KeptBoardsFolder, ABoardsDataAreSyncedBeforeItTakesItsName) {
    TemporaryFolder temporary;
    FolderBoardStorage storage({temporary.path(), "20261221-143205-7", 0});
    std::vector<std::string> syncedFiles;
    std::vector<std::string> finalBoardThen;
    fs::path finalBoard = temporary.path() / "board-000001-20261221-143205-7.png";
    observeDataSyncs([&](int descriptor) {
        const fs::path file = fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor));
        if (!file.filename().string().starts_with("board-")) return;
        syncedFiles.push_back(file.filename().string());
        finalBoardThen.push_back(contentsOf(finalBoard));
    });
    storage.keep({.number = 1, .board = randomBoard(4)});
    const std::string firstBytes = contentsOf(finalBoard);
    storage.keep({.number = 1, .board = randomBoard(5)});
    observeDataSyncs(nullptr);
    ASSERT_EQ(syncedFiles.size(), 2u) << "each board synced once";
    for (const std::string& synced : syncedFiles)
        EXPECT_NE(synced.find(".part-"), std::string::npos) << synced << " synced under its final name";
    EXPECT_EQ(finalBoardThen, (std::vector<std::string>{"", firstBytes}))
        << "the name held the new board first";
    EXPECT_EQ(readKeptBoard(finalBoard), randomBoard(5));
}

// A board brought back from the folder comes with its run's journal, so
// that undo goes on back through that run's steps.
TEST(KeptBoardsFolder, ABoardBroughtBackComesWithItsRunsKeys) {
    FolderKind kind;
    {
        HostRun earlier(kind);
        earlier.typed(randomBoard(7));
        earlier.keepASecondLater();
    }
    HostRun run(kind);
    run.keeping.bringBack(run.queue);
    const std::vector<QueuedEntry> entries = drain(run.queue);
    ASSERT_EQ(entries.size(), 1u);
    const auto* gesture = std::get_if<Gesture>(&entries[0]);
    ASSERT_TRUE(gesture);
    const auto* opened = std::get_if<OpenBoard>(gesture);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened->board, randomBoard(7));
    EXPECT_NE(opened->keptKeys.find(" key R\n"), std::string::npos) << opened->keptKeys;
}

// The journal is a replay script: the keys the user typed and the gestures
// made, at their times, and each board typed in as the board itself, never
// the keys planned for them. Played again, it gives the run's screens.
TEST(KeptBoardsFolder, TheJournalReplaysTheRunsScreens) {
    TemporaryFolder temporary;
    const Board opened = randomBoard(6);
    // What the user did: keys, and a pick from the picker.
    struct Given {
        std::int64_t at;
        KeyText key;
        std::optional<Gesture> gesture;
    };
    const std::vector<Given> given = {{80, "\r", std::nullopt},
                                      {250, "R", std::nullopt},
                                      {250, "+", std::nullopt},
                                      {300, {}, Pick{Pick::Kind::glyph, 219}},
                                      {412, extendedKey(scan::kRight), std::nullopt}};
    fs::path journal;
    {
        Clock::time_point now{};
        BoardKeeping keeping([&now] { return now; });
        ViewedBoard viewed{opened, RunStage::editing};
        const BoardHandling handling{[&viewed] { return viewed; }, OpenedBoard{opened, "art.png"}};
        EditorHand hand;
        hand.start(handling);
        keeping.start(handling, desktopKeepingPlace(temporary.path()), hand, {});
        InputQueue queue;
        for (const Given& each : given) {
            now = Clock::time_point(std::chrono::milliseconds(each.at * 10 + 3));
            if (each.gesture) {
                queue.pushGesture(*each.gesture);
            } else {
                queue.pushKey(each.key);
            }
            for (KeyText taken; !(taken = hand.takeKey(queue, [](HostAction) {})).empty();)
                keeping.recordKeyAndTypeOpenedBoard(taken, queue);
        }
        ASSERT_FALSE(keeping.finish());
        for (const std::string& name : namesIn(temporary.path()))
            if (name.ends_with(".replay")) journal = temporary.path() / name;
    }
    const std::string text = contentsOf(journal);
    const Script script = parseScript(text);
    // What the user did, at its times, and behind the title key the board
    // itself.
    std::vector<ScriptedKey> expected;
    expected.reserve(given.size() + 1);
    for (const Given& each : given) {
        expected.push_back(
            {each.at, each.key, each.gesture ? std::make_shared<const Gesture>(*each.gesture) : nullptr});
    }
    expected.insert(expected.begin() + 1, {80, {}, std::make_shared<const Gesture>(openedBoard(opened))});
    ASSERT_EQ(script.keys.size(), expected.size()) << text;
    for (std::size_t at = 0; at < expected.size(); ++at) {
        EXPECT_EQ(script.keys[at].atHundredths, expected[at].atHundredths) << "line " << at;
        EXPECT_EQ(script.keys[at].text, expected[at].text) << "line " << at;
        EXPECT_EQ(script.keys[at].gesture != nullptr, expected[at].gesture != nullptr) << "line " << at;
        if (script.keys[at].gesture && expected[at].gesture) {
            EXPECT_EQ(*script.keys[at].gesture, *expected[at].gesture) << "line " << at;
        }
    }

    // The run as the replay tool plays `--open art.png` and what the user
    // did, and as it plays the journal: the same screen. At the same time
    // of day: the blink goes by the clock.
    std::string done = scriptClockLine(script.startOfDayHundredths);
    for (const Given& each : given)
        done += each.gesture ? scriptGestureLine(each.at, *each.gesture) : scriptKeyLine(each.at, each.key);
    done += "5.00 snapshot end.png\n";
    ScriptedRun opening(std::make_unique<ScriptReader>(textInput(done)), OpenedBoard{opened, "art.png"});
    ScriptedRun replaying(std::make_unique<ScriptReader>(textInput(text + "5.00 snapshot end.png\n")));
    std::vector<ScreenPixels> screens;
    for (ScriptedRun* run : {&opening, &replaying}) {
        run->host().onSnapshot([&screens](const ScriptedSnapshot&, const Screen& screen) {
            screens.push_back(screen.pixels());
        });
        EXPECT_EQ(run->run(), ScriptedRunEnd::scriptUsedUp);
    }
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_TRUE(screens[0] == screens[1]) << "the journal replays to another screen";
}

// A drag that the pointer gives in parts, one for each cell it enters, is
// one line of the journal, and so one step when the run is replayed.
TEST(KeptBoardsFolder, ADragGivenInPartsIsOneLineOfTheJournal) {
    TemporaryFolder temporary;
    fs::path journal;
    {
        Clock::time_point now{};
        BoardKeeping keeping([&now] { return now; });
        ViewedBoard viewed{randomBoard(3), RunStage::editing};
        viewed.clipboard = BoardCell{65, 4};
        const BoardHandling handling{[&viewed] { return viewed; }, std::nullopt};
        EditorHand hand;
        hand.start(handling);
        keeping.start(handling, desktopKeepingPlace(temporary.path()), hand, {});
        InputQueue queue;
        const auto take = [&] {
            for (KeyText taken; !(taken = hand.takeKey(queue, [](HostAction) {})).empty();)
                keeping.recordKeyAndTypeOpenedBoard(taken, queue);
        };
        now += std::chrono::milliseconds(1000);
        queue.pushGesture(Drag{{{1, 1}, {2, 1}}, false});
        take();
        queue.pushGesture(Drag{{{3, 1}}, true});
        queue.pushGesture(Drag{{{4, 2}}, true});
        take();
        viewed.board = randomBoard(4);
        keeping.endDrag();
        queue.pushKey("R");
        take();
        ASSERT_FALSE(keeping.finish());
        for (const std::string& name : namesIn(temporary.path()))
            if (name.ends_with(".replay")) journal = temporary.path() / name;
    }
    const std::string text = contentsOf(journal);
    EXPECT_NE(text.find("1.00 drag 1 1 2 1 3 1 4 2\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("drag", text.find("drag") + 1), std::string::npos) << "one drag line: " << text;
    EXPECT_LT(text.find("drag"), text.find("key R")) << text;
}

constexpr fs::perms kOwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

// A file of the user's own that no one else may touch.
fs::path privateFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, kOwnerReadWrite);
    return path;
}

// The folders that are not the user's alone, made as someone else would
// have made them for the user's state; each holds a board kept by another
// run, which must not be offered either.
struct ForeignFolder {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& beside)> make;
    const char* cause;
};

std::vector<ForeignFolder> foreignFolders() {
    std::vector<ForeignFolder> folders = {
        {"open to everyone",
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::all);
         },
         "the folder is open to other users (mode 0777)"},
        {"readable by others",
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
         },
         "the folder is open to other users (mode 0755)"},
        {"a symbolic link to a private folder",
         [](const fs::path& folder, const fs::path& beside) {
             fs::create_directory(beside / "elsewhere");
             fs::permissions(beside / "elsewhere", fs::perms::owner_all);
             fs::create_directory_symlink(beside / "elsewhere", folder);
         },
         "is a symbolic link, not a folder"},
    };
    // Only root can give a folder to another user; CI runs the tests as root.
    if (geteuid() == 0) {
        folders.push_back({"another user's",
                           [](const fs::path& folder, const fs::path&) {
                               fs::create_directory(folder);
                               fs::permissions(folder, fs::perms::owner_all);
                               const passwd* nobody = getpwnam("nobody");
                               ASSERT_NE(nobody, nullptr);
                               ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
                           },
                           "the folder belongs to another user (nobody)"});
    }
    return folders;
}

// A folder that others can reach is never used: nothing is written there
// (every key typed would be theirs to read) and nothing is read from it
// (the boards there would be theirs to plant). Said, as ssh says it of its
// own folder: at the start, at Ctrl+O and after the run.
TEST(KeptBoardsFolder, KeepsOnlyInAFolderOfTheUsersAlone) {
    for (const ForeignFolder& foreign : foreignFolders()) {
        SCOPED_TRACE(foreign.name);
        TemporaryFolder temporary;
        FolderBoardStorage earlier({temporary.path() / "private", "20261220-090000-7", 0});
        earlier.keep({.number = 1, .board = randomBoard(30)});
        const fs::path folder = temporary.path() / "glowmarquint";
        foreign.make(folder, temporary.path());
        for (const std::string& name : namesIn(temporary.path() / "private"))
            fs::copy_file(temporary.path() / "private" / name, folder / name);
        const std::vector<std::string> before = namesIn(folder);

        ViewedBoard viewed;
        BoardKeeping keeping;
        EditorHand hand;
        keeping.start({[&viewed] { return viewed; }, std::nullopt}, desktopKeepingPlace(folder), hand, {});
        const std::string refusal = "Boards are not kept in " + folder.string() + ": " + foreign.cause;
        ASSERT_TRUE(keeping.startNotice());
        EXPECT_EQ(keeping.startNotice()->text(), refusal);
        InputQueue queue;
        EXPECT_EQ(keeping.bringBack(queue).text(), refusal);
        EXPECT_TRUE(queue.empty()) << "a board there was offered";
        EXPECT_EQ(keeping.finish(), "boards are not kept in " + folder.string() + ": " + foreign.cause);

        FolderBoardStorage storage({folder, "20261221-090000-8", 0});
        storage.journalKey(100, "R");
        storage.keep({.number = 1, .board = randomBoard(31)});
        const auto failure = storage.takeFailure();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->cause, foreign.cause);
        EXPECT_EQ(namesIn(folder), before);
    }
}

// Every key typed is in there: its files are for the user's eyes alone.
// Swapped for links to files of the user's, the next board replaces the
// link, and the keys are not appended through it.
TEST(KeptBoardsFolder, ItsFilesAreTheUsersAloneAndNoneIsWrittenThroughALink) {
    TemporaryFolder temporary;
    const fs::path folder = temporary.path() / "glowmarquint";
    FolderBoardStorage storage({folder, "20261221-090000-4", 0});
    storage.journalKey(100, "R");
    storage.keep({.number = 1, .board = randomBoard(32)});
    ASSERT_FALSE(storage.takeFailure());
    for (const std::string& name : namesIn(folder))
        EXPECT_EQ(fs::status(folder / name).permissions() & fs::perms::all, kOwnerReadWrite) << name;
    const fs::path board = folder / "board-000001-20261221-090000-4.png";
    const fs::path journal = *storage.journalFile();
    const fs::path secret = privateFile(temporary.path() / "secret", "the user's own\n");
    const fs::path diary = privateFile(temporary.path() / "diary", "the user's own\n");
    fs::remove(board);
    fs::create_symlink(secret, board);
    fs::remove(journal);
    fs::create_symlink(diary, journal);

    storage.journalKey(767, "R");
    storage.keep({.number = 1, .board = randomBoard(33)});
    EXPECT_TRUE(storage.takeFailure()) << "the keys have nowhere to go";
    EXPECT_EQ(contentsOf(secret), "the user's own\n") << "the board was written through the link";
    EXPECT_EQ(contentsOf(diary), "the user's own\n") << "the keys were appended through the link";
    EXPECT_FALSE(fs::is_symlink(board));
    EXPECT_EQ(readKeptBoard(board), randomBoard(33));
    EXPECT_EQ(fs::status(board).permissions() & fs::perms::all, kOwnerReadWrite);
}

// Names from outside reach the notices escaped: the file opened, a
// damaged board planted in the folder.
TEST(KeptBoardsFolder, NamesInTheNoticesAreEscaped) {
    TemporaryFolder temporary;
    ViewedBoard viewed;
    {
        BoardKeeping keeping;
        EditorHand hand;
        keeping.start({[&viewed] { return viewed; }, OpenedBoard{randomBoard(18), "x\x1b[2J.png"}},
                      desktopKeepingPlace(temporary.path()), hand, {});
        ASSERT_TRUE(keeping.startNotice());
        EXPECT_EQ(keeping.startNotice()->text(), "Opened 'x\\x1b[2J.png': it comes after the title screen");
    }
    std::ofstream(temporary.path() / "board-\x1b[2J\x1b[41m.png") << "not a picture";
    BoardKeeping next;
    EditorHand hand;
    next.start({[&viewed] { return viewed; }, std::nullopt}, desktopKeepingPlace(temporary.path()), hand, {});
    ASSERT_TRUE(next.startNotice());
    EXPECT_EQ(next.startNotice()->text(), "A kept board is damaged (not a picture), left as it is: '" +
                                              temporary.path().string() + "/board-\\x1b[2J\\x1b[41m.png'");
}

}  // namespace
}  // namespace glow
