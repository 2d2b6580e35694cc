/*
 * Holds a replay script to its rules in two passes. The text is first parsed at once and its keys,
 * snapshots and times examined; then a second reader feeds it line by line to a scripted run of
 * the program, and both passes must end with the same outcome. Snapshots met on the way are saved
 * in the sandbox, read back and deleted. Early ends travel as exceptions from the host's callbacks
 * through the program to the driver, which turns them into the report, where the first failure is
 * the one kept.
 */
#include "tests/fuzz/replay_script_driver.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "app/scripted_run.h"
#include "platform/hosts/posix/file_writing.h"
#include "platform/hosts/posix/indexed_png.h"

namespace glow::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLongestScriptHundredths = 7LL * 24 * 60 * 60 * 100;
// Encoding and reading back a PNG costs far more than a run; a few a script
// are enough to see every way a write can go.
constexpr int kSnapshotsWrittenAtMost = 3;

// None of these three derives from std::exception, so the handler for ordinary errors does not
// take them for one; each is caught by its own type.
struct RunLimitReached {};
struct SnapshotRefused {};
struct CheckFailed {};

// Where a snapshot goes: a plain name into the sandbox; a name with a folder
// in it under a folder of the sandbox that does not exist, so that it can
// neither leave the sandbox nor be written. Strings are joined by hand, as a
// path joined to an absolute one would become that one.
std::string sandboxPathOf(const std::string& file, const fs::path& sandbox) {
    // So "a/b.png" becomes no-such-folder/a/b.png in the sandbox and is refused for want of the
    // folder, while "b.png" lands in the sandbox itself.
    if (file.find('/') != std::string::npos) return sandbox.string() + "/no-such-folder/" + file;
    return sandbox.string() + "/" + file;
}

// Gives the name of the first entry met, or nothing for an empty folder. A folder that cannot be
// listed gives a text too, so that callers report it instead of taking it for empty.
std::optional<std::string> leftoverIn(const fs::path& sandbox) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(sandbox, error))
        return entry.path().filename().string();
    if (error) return "(cannot list the folder: " + error.message() + ")";
    return std::nullopt;
}

// Names the first broken rule, or nothing if all hold. Equal times are allowed, only a step back
// is not.
std::optional<std::string> inconsistencyOf(const Script& script) {
    std::int64_t last = 0;
    for (const ScriptedKey& key : script.keys) {
        const bool oneByte = key.text.size() == 1 && key.text[0] != '\0';
        // The leading zero byte marks a two-byte key, which is why a single zero byte does not
        // count as a one-byte key above.
        const bool extended = key.text.size() == 2 && key.text[0] == '\0';
        if (key.gesture && !key.text.empty()) return "a gesture with a key text";
        if (!key.gesture && !oneByte && !extended)
            return "a key text of " + std::to_string(key.text.size()) + " bytes";
        if (key.atHundredths < last) return "key times go down";
        last = key.atHundredths;
    }
    // Keys and snapshots are each in order among themselves only, so the comparison starts afresh.
    last = 0;
    for (const ScriptedSnapshot& snapshot : script.snapshots) {
        if (snapshot.file.empty()) return "a snapshot without a file name";
        if (snapshot.atHundredths < last) return "snapshot times go down";
        last = snapshot.atHundredths;
    }
    // Here this is the last snapshot's time, or 0 without snapshots. Times do not go down, so it
    // is also the largest and one comparison covers the list.
    if (last > kLongestScriptHundredths) return "a time beyond the longest script";
    if (!script.keys.empty() && script.keys.back().atHundredths > kLongestScriptHundredths) {
        return "a time beyond the longest script";
    }
    if (script.startOfDayHundredths < 0 || script.startOfDayHundredths >= 24 * 60 * 60 * 100) {
        return "a start time of day of " + std::to_string(script.startOfDayHundredths) + " hundredths";
    }
    return std::nullopt;
}

class SnapshotWriter {
public:
    SnapshotWriter(const fs::path& sandbox, ReplayScriptReport& report)
        : sandbox_(sandbox), report_(report) {}

    void write(const ScriptedSnapshot& snapshot, const Screen& screen) {
        // Further snapshots are passed over without a count, and the run goes on.
        if (report_.snapshotsWritten + report_.snapshotsRefused >= kSnapshotsWrittenAtMost) return;
        const std::string path = sandboxPathOf(snapshot.file, sandbox_);
        try {
            writeFileReplacing(path, encodeScreenPng(screen));
        } catch (const FileWriteError& error) {
            ++report_.snapshotsRefused;
            std::error_code ignored;
            // Looks at the path itself without following a link. A path with nothing there is the
            // good case, so the error code is not read.
            if (fs::is_regular_file(fs::symlink_status(path, ignored))) {
                fail("a refused snapshot (" + std::string(error.what()) + ") left a file at its path");
            }
            if (const auto left = leftoverIn(sandbox_)) fail("a refused snapshot left " + *left);
            // Stops the run at the first refusal, so a report counts one at most.
            throw SnapshotRefused{};
        }
        ++report_.snapshotsWritten;
        checkWritten(path, screen);
        std::error_code error;
        // The next snapshot may have the same name, and the check below needs an empty folder.
        fs::remove(path, error);
        if (error) fail("cannot remove the snapshot " + path + ": " + error.message());
        if (const auto left = leftoverIn(sandbox_)) fail("a written snapshot left " + *left);
    }

private:
    void checkWritten(const std::string& path, const Screen& screen) {
        IndexedImage image;
        try {
            image = readIndexedPng(path);
        } catch (const PngError& error) {
            fail("a written snapshot does not read back: " + std::string(error.what()));
        }
        // With both ends given, std::equal also fails on pixel counts that differ.
        if (image.width != kScreenWidth || image.height != kScreenHeight || image.palette.size() != 256 ||
            !std::equal(image.pixels.begin(), image.pixels.end(), screen.pixels().begin(),
                        screen.pixels().end())) {
            fail("a written snapshot does not hold the screen");
        }
    }

    // Fills the report before throwing, as nothing else carries the text to the driver.
    [[noreturn]] void fail(const std::string& what) {
        report_.failure = what;
        throw CheckFailed{};
    }

    const fs::path& sandbox_;
    ReplayScriptReport& report_;
};

// What reading a script ends with: nothing, or the first malformed line.
struct ReadOutcome {
    std::optional<std::int64_t> line;
    std::string message;
};

std::string describe(const ReadOutcome& outcome) {
    if (!outcome.line) return "no error";
    return "line " + std::to_string(*outcome.line) + ": " + outcome.message;
}

}  // namespace

ReplayScriptReport runReplayScript(std::string_view text, const fs::path& sandbox) {
    ReplayScriptReport report;
    // The whole text at once...
    ReadOutcome whole;
    try {
        const Script script = parseScript(text);
        if (const auto wrong = inconsistencyOf(script)) {
            report.failure = "the parsed script holds " + *wrong;
            return report;
        }
    } catch (const ScriptError& error) {
        report.errorLine = error.line();
        whole = {error.line(), error.what()};
        const auto lines = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        if (error.line() < 1 || error.line() > lines) {
            report.failure = "the error names line " + std::to_string(error.line()) + " of a text of " +
                             std::to_string(lines) + " lines: " + whole.message;
        } else if (whole.message.empty() || whole.message.find('\n') != std::string::npos) {
            report.failure = "the error message is empty or spans lines: '" + whole.message + "'";
        }
        // A well-formed script error goes on to the second pass, which has to meet the same one.
        if (report.failure) return report;
    } catch (const std::exception& error) {
        report.failure = std::string("the parser threw something else than a script error: ") + error.what();
        return report;
    }

    // ...and read as the run reaches it, as the replay tool reads it: after
    // the run the tool reads the rest, so the same line fails, unless a
    // refused snapshot stopped the run before it.
    ReadOutcome streamed;
    bool restUnread = false;
    try {
        ScriptedRun run(std::make_unique<ScriptReader>(textInput(text)));
        ScriptedHost& host = run.host();
        SnapshotWriter writer(sandbox, report);
        host.onSnapshot(
            [&](const ScriptedSnapshot& snapshot, const Screen& screen) { writer.write(snapshot, screen); });
        // Ends scripts that leave the program waiting for ever; the flag for an ended program then
        // stays false.
        host.onIdlePoll([&](const Screen&) {
            if (host.elapsedHundredths() >= kReplayRunLimitHundredths) throw RunLimitReached{};
        });
        try {
            report.programEnded = run.run() == ScriptedRunEnd::programEnded;
        } catch (const RunLimitReached&) {
        } catch (const SnapshotRefused&) {
            restUnread = true;
        }
        // Called for the reading it does, not for its result: a malformed line behind the
        // program's end must still throw here.
        if (!restUnread) host.firstSnapshotLeft();
    } catch (const ScriptError& error) {
        streamed = {error.line(), error.what()};
    } catch (const CheckFailed&) {
        return report;
    } catch (const std::exception& error) {
        report.failure = std::string("the run ended with an error: ") + error.what();
    }
    const bool sameOutcome = streamed.line == whole.line && streamed.message == whole.message;
    if (!report.failure && !sameOutcome && !(restUnread && !streamed.line)) {
        report.failure =
            "read whole, the script gives " + describe(whole) + "; read as it runs, " + describe(streamed);
    }
    if (const auto left = leftoverIn(sandbox); left && !report.failure)
        report.failure = "the run left " + *left;
    return report;
}

}  // namespace glow::fuzz
