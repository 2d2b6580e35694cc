#include "platform/hosts/posix/board_keeping.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/script/script.h"
#include "platform/script/script_writing.h"
#include "tests/boards.h"
#include "tests/posix/temporary_folder.h"
#include "tests/queued_entries.h"

namespace glow {
namespace {

namespace fs = std::filesystem;
using test::randomBoard;

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
}

std::string contentsOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file as kept `minutesAgo` minutes ago.
void age(const fs::path& path, int minutesAgo) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
}

BoardKeeper keeperOf(const fs::path& folder, const std::string& run, std::size_t mostBoards = 100) {
    return BoardKeeper({folder, run, 12 * 60 * 60 * 100, mostBoards});
}

constexpr fs::perms ownerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

// A file of the user's own that no one else may touch.
fs::path privateFile(const fs::path& path, const std::string& text) {
    writeText(path, text);
    fs::permissions(path, ownerReadWrite);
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

TEST(KeptBoardsFolder, IsTheStateHomesWhereThatIsAnAbsolutePath) {
    const fs::path home = "/home/ann";
    EXPECT_EQ(keptBoardsFolder("/var/state", home), "/var/state/glowmarquint");
    EXPECT_EQ(keptBoardsFolder("", home), "/home/ann/.local/state/glowmarquint");
    EXPECT_EQ(keptBoardsFolder("relative/state", home), "/home/ann/.local/state/glowmarquint");
}

TEST(BoardKeeper, KeepsOnlyABoardThatChangedAndIsNotBlank) {
    TemporaryFolder temporary;
    const fs::path folder = temporary.path() / "state" / "glowmarquint";
    BoardKeeper keeper = keeperOf(folder, "20261221-143205-1");
    keeper.recordKey(100, "\r");
    EXPECT_FALSE(keeper.keep(Board{}));
    EXPECT_FALSE(fs::exists(folder)) << "a run that painted nothing leaves nothing";

    const Board painted = randomBoard(1);
    EXPECT_TRUE(keeper.keep(painted));
    ASSERT_TRUE(keeper.boardFile());
    EXPECT_EQ(readKeptBoard(*keeper.boardFile()), painted);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(filesIn(folder),
              (std::vector<fs::path>{"board-20261221-143205-1.png", "keys-20261221-143205-1.replay"}));
    // Every key typed is in there: for the user's eyes alone.
    for (const fs::path& name : filesIn(folder))
        EXPECT_EQ(fs::status(folder / name).permissions() & fs::perms::all, ownerReadWrite) << name;

    // Unchanged, or blanked by X: the kept board stays as it is.
    EXPECT_FALSE(keeper.keep(painted));
    EXPECT_FALSE(keeper.keep(Board{}));
    EXPECT_EQ(readKeptBoard(*keeper.boardFile()), painted);
}

// The run's keys come back from its script as they were taken, in order
// and at their times, whatever the key.
TEST(BoardKeeper, KeepsTheRunsKeysAsAReplayScript) {
    TemporaryFolder temporary;
    BoardKeeper keeper = keeperOf(temporary.path(), "run-1");
    std::vector<ScriptedKey> taken;
    std::int64_t time = 0;
    for (int code = 1; code <= 255; ++code)
        taken.push_back({time++, characterKey(static_cast<std::uint8_t>(code))});
    for (int code = 0; code <= 255; ++code)
        taken.push_back({time, extendedKey(static_cast<std::uint8_t>(code))});
    for (const ScriptedKey& key : taken)
        keeper.recordKey(key.atHundredths, key.text);
    ASSERT_TRUE(keeper.keep(randomBoard(2)));
    keeper.recordKey(time + 50, "x");
    ASSERT_TRUE(keeper.keep(randomBoard(2)));
    taken.push_back({time + 50, "x"});

    ASSERT_TRUE(keeper.scriptFile());
    const Script script = parseScript(contentsOf(*keeper.scriptFile()));
    EXPECT_EQ(script.startOfDayHundredths, 12 * 60 * 60 * 100);
    ASSERT_EQ(script.keys.size(), taken.size());
    for (std::size_t at = 0; at < taken.size(); ++at) {
        EXPECT_EQ(script.keys[at].text, taken[at].text) << "key " << at;
        EXPECT_EQ(script.keys[at].atHundredths, taken[at].atHundredths) << "key " << at;
    }
}

TEST(ScriptWriting, TheClockLineReadsBack) {
    for (const int start : {0, 1, 43200 * 100 + 50, 86399 * 100 + 99}) {
        const Script script = parseScript(scriptClockLine(start) + "1.00 key R\n");
        EXPECT_EQ(script.startOfDayHundredths, start);
    }
}

TEST(BoardKeeper, OffersTheNewestBoardOfAnyRunThatDiffersFromTheScreen) {
    TemporaryFolder temporary;
    BoardKeeper older = keeperOf(temporary.path(), "20261220-090000-7");
    BoardKeeper newer = keeperOf(temporary.path(), "20261221-080000-8");
    ASSERT_TRUE(older.keep(randomBoard(3)));
    ASSERT_TRUE(newer.keep(randomBoard(4)));
    age(*older.boardFile(), 60);
    age(*newer.boardFile(), 5);

    BoardKeeper now = keeperOf(temporary.path(), "20261221-090000-9");
    const KeptBoardChoice first = now.newest(Board{});
    ASSERT_TRUE(first.board);
    EXPECT_EQ(first.board->board, randomBoard(4));
    EXPECT_EQ(first.board->path, *newer.boardFile());
    EXPECT_FALSE(first.damaged);
    // The one on the screen already is passed over.
    const KeptBoardChoice second = now.newest(randomBoard(4));
    ASSERT_TRUE(second.board);
    EXPECT_EQ(second.board->board, randomBoard(3));
}

// A damaged kept board is named, passed over and left exactly as it is.
TEST(BoardKeeper, LeavesADamagedBoardAloneAndNamesIt) {
    TemporaryFolder temporary;
    BoardKeeper good = keeperOf(temporary.path(), "20261220-090000-7");
    ASSERT_TRUE(good.keep(randomBoard(5)));
    age(*good.boardFile(), 30);
    const std::string wholePicture = contentsOf(*good.boardFile());
    std::string flipped = wholePicture;
    const std::size_t chunk = flipped.find("glBd");
    ASSERT_NE(chunk, std::string::npos);
    flipped[chunk + 10] = static_cast<char>(flipped[chunk + 10] ^ 0x40);
    const struct {
        const char* name;
        std::string bytes;
    } damages[] = {
        {"empty", ""},
        {"cut short", wholePicture.substr(0, wholePicture.size() / 2)},
        {"not a picture", "hello\n"},
        {"a byte of the board's values changed", flipped},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        const fs::path damaged = temporary.path() / "board-20261221-100000-9.png";
        writeText(damaged, damage.bytes);
        const KeptBoardChoice choice = keeperOf(temporary.path(), "20261221-110000-10").newest(Board{});
        ASSERT_TRUE(choice.damaged);
        EXPECT_EQ(choice.damaged->path, damaged);
        EXPECT_FALSE(choice.damaged->cause.empty());
        ASSERT_TRUE(choice.board);
        EXPECT_EQ(choice.board->board, randomBoard(5));
        EXPECT_EQ(contentsOf(damaged), damage.bytes);
    }
}

TEST(BoardKeeper, ANewBoardFileLeavesTheLastOneAsItWas) {
    TemporaryFolder temporary;
    BoardKeeper keeper = keeperOf(temporary.path(), "run-3");
    ASSERT_TRUE(keeper.keep(randomBoard(6)));
    const fs::path first = *keeper.boardFile();
    keeper.startNewBoardFile();
    ASSERT_TRUE(keeper.keep(randomBoard(7)));
    ASSERT_TRUE(keeper.boardFile());
    EXPECT_NE(*keeper.boardFile(), first);
    EXPECT_EQ(readKeptBoard(first), randomBoard(6));
    EXPECT_EQ(readKeptBoard(*keeper.boardFile()), randomBoard(7));
}

TEST(BoardKeeper, TheOldestBoardsGoWithTheirScriptsBeyondTheMostKept) {
    TemporaryFolder temporary;
    for (int run = 1; run <= 4; ++run) {
        BoardKeeper keeper =
            keeperOf(temporary.path(), "2026122" + std::to_string(run) + "-000000-" + std::to_string(run));
        keeper.recordKey(1, "R");
        ASSERT_TRUE(keeper.keep(randomBoard(static_cast<std::uint32_t>(run))));
        age(*keeper.boardFile(), 100 - run);
    }
    BoardKeeper newest = keeperOf(temporary.path(), "20261229-000000-9", 3);
    ASSERT_TRUE(newest.keep(randomBoard(9)));
    EXPECT_EQ(filesIn(temporary.path()),
              (std::vector<fs::path>{"board-20261223-000000-3.png", "board-20261224-000000-4.png",
                                     "board-20261229-000000-9.png", "keys-20261223-000000-3.replay",
                                     "keys-20261224-000000-4.replay"}));
}

// A folder that others can reach is never used: nothing is written there
// (every key typed would be theirs to read) and nothing is read from it
// (the boards there would be theirs to plant). Said, as ssh says it of its
// own folder.
TEST(BoardKeeper, KeepsOnlyInAFolderOfTheUsersAlone) {
    for (const ForeignFolder& foreign : foreignFolders()) {
        SCOPED_TRACE(foreign.name);
        TemporaryFolder temporary;
        BoardKeeper earlier = keeperOf(temporary.path() / "private", "20261220-090000-7");
        ASSERT_TRUE(earlier.keep(randomBoard(30)));
        const fs::path folder = temporary.path() / "glowmarquint";
        foreign.make(folder, temporary.path());
        fs::copy_file(*earlier.boardFile(), folder / earlier.boardFile()->filename());
        const std::vector<fs::path> before = filesIn(folder);

        BoardKeeper keeper = keeperOf(folder, "20261221-090000-8");
        const KeptBoardChoice choice = keeper.newest(Board{});
        EXPECT_FALSE(choice.board);
        ASSERT_TRUE(choice.refused);
        EXPECT_EQ(choice.refused->path(), folder.string());
        EXPECT_EQ(choice.refused->cause(), foreign.cause);
        keeper.recordKey(100, "R");
        try {
            keeper.keep(randomBoard(31));
            ADD_FAILURE() << "kept";
        } catch (const FileWriteError& error) {
            EXPECT_EQ(error.cause(), foreign.cause);
        }
        EXPECT_EQ(filesIn(folder), before);
    }
}

// The run's own files were swapped for links to files of the user's: the
// next board replaces the link, and the keys are not appended through it.
TEST(BoardKeeper, WritesNothingThroughALinkPutInPlaceOfItsFiles) {
    TemporaryFolder temporary;
    const fs::path folder = temporary.path() / "glowmarquint";
    BoardKeeper keeper = keeperOf(folder, "run-4");
    keeper.recordKey(100, "R");
    ASSERT_TRUE(keeper.keep(randomBoard(32)));
    const fs::path board = *keeper.boardFile();
    const fs::path script = *keeper.scriptFile();
    const fs::path secret = privateFile(temporary.path() / "secret", "the user's own\n");
    const fs::path diary = privateFile(temporary.path() / "diary", "the user's own\n");
    fs::remove(board);
    fs::create_symlink(secret, board);
    fs::remove(script);
    fs::create_symlink(diary, script);

    keeper.recordKey(767, "R");
    EXPECT_THROW(keeper.keep(randomBoard(33)), FileWriteError) << "the keys have nowhere to go";
    EXPECT_TRUE(contentsOf(secret) == "the user's own\n") << "the board was written through the link";
    EXPECT_EQ(contentsOf(diary), "the user's own\n") << "the keys were appended through the link";
    EXPECT_FALSE(fs::is_symlink(board));
    EXPECT_EQ(readKeptBoard(board), randomBoard(33));
    EXPECT_EQ(fs::status(board).permissions() & fs::perms::all, ownerReadWrite);
}

// A host's keeping with a board of the test's own in place of the program's.
struct KeepingFixture : ::testing::Test {
    TemporaryFolder temporary;
    ViewedBoard viewed;
    HostBoardKeeping keeping;
    InputQueue queue;

    void start(std::optional<OpenedBoard> opened = std::nullopt) {
        keeping.start({[this] { return viewed; }, std::move(opened)}, temporary.path());
    }
    // The keys queued, and each board queued to be typed.
    using Typed = std::variant<KeyText, Board>;
    std::vector<Typed> queued() {
        std::vector<Typed> typed;
        for (QueuedEntry& entry : drain(queue)) {
            if (auto* key = std::get_if<KeyText>(&entry)) typed.emplace_back(std::move(*key));
            if (auto* gesture = std::get_if<Gesture>(&entry))
                typed.emplace_back(*std::get<OpenBoard>(*gesture).board);
        }
        return typed;
    }
    void keptEarlier(const Board& board, int minutesAgo) {
        BoardKeeper earlier = keeperOf(temporary.path(), "20261220-000000-" + std::to_string(minutesAgo));
        ASSERT_TRUE(earlier.keep(board));
        age(*earlier.boardFile(), minutesAgo);
    }
};

TEST_F(KeepingFixture, CtrlOAtTheTitleTypesTheNewestKeptBoard) {
    keptEarlier(randomBoard(10), 2);
    start();
    ASSERT_TRUE(keeping.startNotice());
    EXPECT_TRUE(keeping.startNotice()->text.starts_with("Ctrl+O brings back the board of "))
        << keeping.startNotice()->text;

    queue.pushKey("q");  // typed after Ctrl+O: comes after the board
    const KeepingNotice notice = keeping.bringBack(queue);
    EXPECT_TRUE(notice.text.starts_with("Brought back the board of ")) << notice.text;
    EXPECT_EQ(queued(), (std::vector<Typed>{randomBoard(10), KeyText("q")}));
}

// In the editor the board on the screen is kept first, in a file that
// stays, and Ctrl+O again brings it back.
TEST_F(KeepingFixture, CtrlOInTheEditorKeepsTheScreensBoardFirst) {
    keptEarlier(randomBoard(11), 2);
    start();
    viewed = {randomBoard(12), RunStage::editing};
    keeping.taken("R", queue);
    keeping.bringBack(queue);
    EXPECT_EQ(queued(), std::vector<Typed>{randomBoard(11)});

    viewed.board = randomBoard(11);
    keeping.taken("R", queue);
    const KeepingNotice again = keeping.bringBack(queue);
    EXPECT_EQ(queued(), std::vector<Typed>{randomBoard(12)}) << again.text;
    keeping.finish();
    // Each board is in a file of its own.
    int kept11 = 0;
    int kept12 = 0;
    for (const fs::path& name : filesIn(temporary.path())) {
        if (name.extension() != ".png") continue;
        const Board board = readKeptBoard(temporary.path() / name);
        kept11 += board == randomBoard(11) ? 1 : 0;
        kept12 += board == randomBoard(12) ? 1 : 0;
    }
    EXPECT_GE(kept11, 1);
    EXPECT_GE(kept12, 1);
}

TEST_F(KeepingFixture, NothingIsBroughtBackOnTheFarewellScreenOrWhenNoneIsKept) {
    start();
    EXPECT_FALSE(keeping.startNotice());
    EXPECT_EQ(keeping.bringBack(queue).text, "No other kept board to bring back");
    keptEarlier(randomBoard(13), 1);
    viewed.stage = RunStage::farewell;
    EXPECT_EQ(keeping.bringBack(queue).text,
              "Ctrl+O brings a board back on the title screen and in the editor");
    EXPECT_TRUE(queue.empty());
}

TEST_F(KeepingFixture, AnOpenedBoardIsTypedAfterTheTitleKey) {
    start(OpenedBoard{randomBoard(14), "art.png"});
    ASSERT_TRUE(keeping.startNotice());
    EXPECT_EQ(keeping.startNotice()->text, "Opened art.png: it comes after the title screen");
    queue.pushKey("z");  // typed after the title key
    EXPECT_TRUE(keeping.taken("\r", queue));
    EXPECT_EQ(queued(), (std::vector<Typed>{randomBoard(14), KeyText("z")}));
    EXPECT_FALSE(keeping.taken("z", queue));
    EXPECT_TRUE(queue.empty());
}

// Names from outside reach the notices escaped: the file opened, a
// damaged board planted in the folder.
TEST_F(KeepingFixture, NamesInTheNoticesAreEscaped) {
    start(OpenedBoard{randomBoard(18), "x\x1b[2J.png"});
    ASSERT_TRUE(keeping.startNotice());
    EXPECT_EQ(keeping.startNotice()->text, "Opened 'x\\x1b[2J.png': it comes after the title screen");
    writeText(temporary.path() / "board-\x1b[2J\x1b[41m.png", "not a picture");
    HostBoardKeeping next;
    next.start({[this] { return viewed; }, std::nullopt}, temporary.path());
    ASSERT_TRUE(next.startNotice());
    EXPECT_EQ(next.startNotice()->text, "A kept board is damaged (not a picture), left as it is: '" +
                                            temporary.path().string() + "/board-\\x1b[2J\\x1b[41m.png'");
}

// Changes within a second are kept together, a second after the last
// write; an idle run has nothing due.
TEST_F(KeepingFixture, KeepsAtMostOnceASecond) {
    start();
    EXPECT_FALSE(keeping.keepDue());
    viewed = {randomBoard(15), RunStage::editing};
    keeping.taken("R", queue);
    ASSERT_TRUE(keeping.keepDue());
    EXPECT_FALSE(keeping.keepIfDue());
    keeping.waitUntilWritten();
    const auto files = filesIn(temporary.path());
    ASSERT_EQ(files.size(), 2u);
    const fs::path board = temporary.path() / files[0];
    EXPECT_EQ(readKeptBoard(board), randomBoard(15));

    viewed.board = randomBoard(16);
    keeping.taken("R", queue);
    keeping.keepIfDue();
    keeping.waitUntilWritten();
    EXPECT_EQ(readKeptBoard(board), randomBoard(15)) << "kept again within the second";
    ASSERT_TRUE(keeping.keepDue());
    const auto wait = *keeping.keepDue() - HostBoardKeeping::Clock::now();
    EXPECT_GT(wait, std::chrono::milliseconds(800));
    EXPECT_LE(wait, std::chrono::seconds(1));
    keeping.finish();
    EXPECT_EQ(readKeptBoard(board), randomBoard(16)) << "the end keeps the last change";
}

TEST_F(KeepingFixture, AFolderOpenToOthersIsSaidAtTheStartAndTheEnd) {
    const fs::path folder = temporary.path() / "shared";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all);
    keeping.start({[this] { return viewed; }, std::nullopt}, folder);
    ASSERT_TRUE(keeping.startNotice());
    EXPECT_EQ(keeping.startNotice()->text, "Boards are not kept in " + folder.string() +
                                               ": the folder is open to other users (mode 0777)");
    EXPECT_EQ(keeping.bringBack(queue).text, keeping.startNotice()->text);
    testing::internal::CaptureStderr();
    keeping.finish();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "glowmarquint: boards are not kept in " + folder.string() +
                  ": the folder is open to other users (mode 0777)\n");
}

// Said when it comes, not again for the same cause a second later.
TEST_F(KeepingFixture, AFailureToKeepIsSaidOnce) {
    const fs::path blocked = temporary.path() / "blocked";
    writeText(blocked, "a file where the folder should be");
    keeping.start({[this] { return viewed; }, std::nullopt}, blocked / "glowmarquint");
    viewed = {randomBoard(17), RunStage::editing};
    keeping.taken("R", queue);
    EXPECT_FALSE(keeping.keepIfDue());
    keeping.waitUntilWritten();
    const auto failure = keeping.keepIfDue();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->text.starts_with("Board not kept: ")) << failure->text;
    EXPECT_LE(failure->fitted(40).size(), 40u);
    ASSERT_TRUE(keeping.keepDue()) << "tried again";
    std::this_thread::sleep_until(*keeping.keepDue());
    EXPECT_FALSE(keeping.keepIfDue());
    keeping.waitUntilWritten();
    EXPECT_FALSE(keeping.keepIfDue());
}

}  // namespace
}  // namespace glow
