// The editor's entry point: reads the command line, opens the board it
// names, and runs on the first host of this build that can start (a window
// where there is a display, else the terminal, unless the command line
// chooses) and exits with the run's status.

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/kept_history.h"
#include "app/run.h"
#include "platform/host.h"
#include "platform/hosts/posix/board_file.h"
#include "platform/hosts/posix/standard_streams.h"
#ifdef GLOW_WITH_WINDOW_HOST
#include "platform/hosts/window/window_host.h"
#endif
#ifdef GLOW_WITH_TERMINAL_HOST
#include "platform/hosts/terminal/terminal_host.h"
#endif

namespace {

using HostMaker = std::unique_ptr<glow::Host> (*)(std::string& whyNot);

struct HostEntry {
    glow::HostChoice kind;
    const char* name;
    HostMaker make;
};

// The hosts compiled in, in the order they are tried.
const std::vector<HostEntry> kHosts = {
#ifdef GLOW_WITH_WINDOW_HOST
    {glow::HostChoice::window, "window", [](std::string& whyNot) { return glow::makeWindowHost(whyNot); }},
#endif
#ifdef GLOW_WITH_TERMINAL_HOST
    {glow::HostChoice::terminal, "terminal",
     [](std::string& whyNot) { return glow::makeTerminalHost(whyNot); }},
#endif
};

int runOnHost(glow::HostChoice choice, std::optional<glow::OpenedBoard> opened, bool boardInWords) {
    std::string whyNot;
    for (const HostEntry& entry : kHosts) {
        if (choice != glow::HostChoice::byEnvironment && entry.kind != choice) continue;
        std::string reason;
        if (auto host = entry.make(reason))
            return glow::runProgram(*host, std::move(opened), glow::historyOfKeptKeys, boardInWords);
        whyNot += (whyNot.empty() ? "" : ", and ") + reason;
    }
    if (whyNot.empty())
        whyNot = std::string("this build has no ") +
                 (choice == glow::HostChoice::window ? "window" : "terminal") + " host";
    glow::reportError(("cannot start: " + whyNot).c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        glow::openMissingStandardStreams();
    } catch (const std::exception& error) {
        glow::reportError(error.what());
        return 1;
    }
    const auto parsed =
        glow::parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (const auto status = glow::answerCommand(glow::editorSyntax(), parsed)) return *status;
    const glow::CommandLine& line = parsed.settings;
    std::optional<glow::OpenedBoard> opened;
    if (line.file) {
        // Before any host starts: a file that cannot be opened opens no window.
        try {
            glow::BoardReading reading = glow::readBoardFile(*line.file);
            opened = glow::OpenedBoard{reading.board, *line.file, std::move(reading.note)};
        } catch (const glow::BoardFileError& error) {
            std::fprintf(stderr, "glowmarquint: %s%s\n", error.namesKind() ? "" : "cannot open ",
                         error.what());
            return glow::kUsageErrorStatus;
        }
    }
    return runOnHost(line.host, std::move(opened), line.boardInWords);
}
