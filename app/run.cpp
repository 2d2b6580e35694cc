#include "app/run.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "app/program_board.h"
#include "editor/program.h"
#include "platform/platform.h"

namespace glow {

// Without printf, which would bring its formatting code into the page.
void reportError(const char* what) {
    std::fputs("glowmarquint: error: ", stderr);
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
}

int runProgram(Host& host, std::optional<OpenedBoard> opened, KeptHistory keptHistory, bool boardInWords) {
    // The program outlives every restore below: the host keeps its board
    // while it restores.
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Program> program;
    try {
        platform = std::make_unique<Platform>(host);
        program = std::make_unique<Program>(*platform);
        BoardHandling handling = boardHandlingOf(*program, std::move(opened), std::move(keptHistory));
        handling.boardInWords = boardInWords;
        host.handleBoard(handling);
        program->run();
        host.restoreTextMode();
        return 0;
    } catch (const RunStopped& stopped) {
        host.restoreTextMode();
        return stopped.exitStatus();
    } catch (const std::exception& error) {
        host.restoreTextMode();
        reportError(error.what());
        return 1;
    }
}

}  // namespace glow
