// glowmarquint-replay [--open FILE] [--gif OUT.gif [--speed N] [--keep-idle]] SCRIPT: runs
// the whole program on the scripted host and writes the script's snapshots
// (indexed PNG files with the board, ANSI art, terminal text). The script is
// read line by line as the run reaches it, so a long script costs no more
// memory than a short one.
//
// Exit status: 0 when the program ended or the script was used up, 1 after a
// rejected screen call, 2 for a bad command line, a bad script, a file to
// open that holds no board, an unreachable snapshot or a file that cannot be
// written. A signal that ends it (SIGTERM, SIGINT...) still does, after
// removing the file it was writing.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/program_board.h"
#include "app/scripted_run.h"
#include "platform/hosts/posix/board_file.h"
#include "platform/hosts/posix/file_writing.h"
#include "platform/hosts/posix/host_signals.h"
#include "platform/hosts/posix/standard_streams.h"
#include "platform/program_identity.h"
#include "platform/script/script.h"
#include "platform/text/shown_text.h"
#include "tools/replay_extras.h"
#include "tools/replay_options.h"
#include "tools/snapshot_file.h"

namespace {

constexpr int kBadScript = 2;

// A snapshot that could not be written; carries the line that asked for it.
struct SnapshotFailed {
    std::int64_t line;
    std::string what;
};

// The script file could not be read; carries the errno (a folder...).
struct ScriptUnreadable {
    int error;
};

// The GIF could not be encoded or written.
struct GifFailed {
    std::string path;
    std::string what;
};

void writeGif(glow::GifRecorder& gif, const std::string& path) {
    try {
        gif.finish();
    } catch (const std::runtime_error& error) {
        throw GifFailed{path, error.what()};
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A signal that ends the tool takes the files it was writing with it; a
// crash too.
constexpr glow::SignalHandling kEndingSignals[] = {
    {SIGHUP, glow::SignalRole::fatal},  {SIGINT, glow::SignalRole::fatal},
    {SIGQUIT, glow::SignalRole::fatal}, {SIGTERM, glow::SignalRole::fatal},
    {SIGPIPE, glow::SignalRole::fatal}, {SIGALRM, glow::SignalRole::fatal},
    {SIGUSR1, glow::SignalRole::fatal}, {SIGUSR2, glow::SignalRole::fatal},
    {SIGXCPU, glow::SignalRole::fatal}, {SIGVTALRM, glow::SignalRole::fatal},
    {SIGPROF, glow::SignalRole::fatal}, {SIGSEGV, glow::SignalRole::fault},
    {SIGABRT, glow::SignalRole::fault}, {SIGBUS, glow::SignalRole::fault},
    {SIGFPE, glow::SignalRole::fault},  {SIGILL, glow::SignalRole::fault},
};

// Every message is one line under the tool's name.
void report(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", glow::identity::kReplayCommand.data(), what.c_str());
}

void reportAtLine(const std::string& scriptPath, std::int64_t line, const std::string& what) {
    report(glow::shownName(scriptPath) + ":" + std::to_string(line) + ": " + what);
}

// The cause of a failure to read the script, in the words of the others.
std::string readingCause(int error) { return error == ENOENT ? "no such file" : glow::plainCause(error); }

int replay(const glow::ReplayOptions& options) {
    std::optional<glow::HostSignals> signals;
    try {
        signals.emplace(kEndingSignals);
    } catch (const std::exception& error) {
        report(std::string("error: ") + error.what());
        return 1;
    }
    // Past a file size limit a write fails and says so, rather than ending
    // the tool (the limit's signal would, by default).
    std::signal(SIGXFSZ, SIG_IGN);

    const std::string& scriptPath = options.script;
    std::optional<glow::OpenedBoard> opened;
    if (options.openFile) {
        try {
            glow::BoardReading reading = glow::readBoardFile(*options.openFile);
            opened = glow::OpenedBoard{reading.board, *options.openFile, std::move(reading.note)};
        } catch (const glow::BoardFileError& error) {
            report((error.namesKind() ? "" : "cannot open ") + std::string(error.what()));
            return kBadScript;
        }
    }
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(scriptPath.c_str(), "rb"));
    const auto readFailed = [&](int error) {
        report(glow::shownName(scriptPath) + ": cannot read the script: " + readingCause(error));
        return kBadScript;
    };
    if (!file) return readFailed(errno);
    const glow::ScriptInput input = [&file](char* buffer, std::size_t size) {
        const std::size_t count = std::fread(buffer, 1, size, file.get());
        if (count == 0 && std::ferror(file.get())) throw ScriptUnreadable{errno};
        return count;
    };

    try {
        // The opened board is typed in behind the script's first key, as
        // the editor types in the board of `glowmarquint FILE`.
        glow::ScriptedRun run(std::make_unique<glow::ScriptReader>(input), std::move(opened));
        std::optional<glow::GifRecorder> gif;
        if (options.gifFile)
            gif.emplace(run, *options.gifFile, options.gifSpeed.value_or(1), options.gifKeepsIdle);
        run.host().onSnapshot([&run](const glow::ScriptedSnapshot& snapshot, const glow::Screen& screen) {
            try {
                const auto board = glow::boardToKeep(glow::boardOfProgram(run.program().state()));
                glow::writeFileReplacing(snapshot.file,
                                         glow::snapshotFileBytes(snapshot.file, screen, board));
            } catch (const std::runtime_error& error) {
                throw SnapshotFailed{snapshot.line, error.what()};
            }
        });
        const glow::ScriptedRunEnd end = run.run();
        if (gif) writeGif(*gif, *options.gifFile);
        if (end == glow::ScriptedRunEnd::scriptUsedUp) {
            report("still running at end of script");
            return 0;
        }
        // The rest of the script must still be well formed and hold no
        // snapshot: one there was never reached.
        if (const auto missed = run.host().firstSnapshotLeft()) {
            const std::string what = "snapshot at " + glow::formatHundredths(missed->atHundredths) +
                                     " never reached: the program ended at " +
                                     glow::formatHundredths(run.host().elapsedHundredths());
            reportAtLine(scriptPath, missed->line, what);
            return kBadScript;
        }
        return 0;
    } catch (const ScriptUnreadable& unreadable) {
        return readFailed(unreadable.error);
    } catch (const glow::ScriptError& error) {
        reportAtLine(scriptPath, error.line(), error.what());
        return kBadScript;
    } catch (const SnapshotFailed& failed) {
        reportAtLine(scriptPath, failed.line, failed.what);
        return kBadScript;
    } catch (const GifFailed& failed) {
        report(glow::shownName(failed.path) + ": " + failed.what);
        return kBadScript;
    } catch (const std::exception& error) {
        report(std::string("error: ") + error.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        glow::openMissingStandardStreams();
    } catch (const std::exception& error) {
        report(std::string("error: ") + error.what());
        return 1;
    }
    const auto parsed =
        glow::parseReplayOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (const auto status = glow::answerCommand(glow::replaySyntax(), parsed)) return *status;
    return replay(parsed.settings);
}
