#pragma once

// The whole program on the scripted host: the one set-up that the replay
// tool, the whole-program tests, the fuzz drivers and the benchmarks share.
// Handlers go on host() and program() before run().

#include <memory>
#include <optional>

#include "editor/program.h"
#include "platform/hosts/scripted/scripted_host.h"
#include "platform/platform.h"
#include "platform/script/script.h"

namespace glow {

enum class ScriptedRunEnd { programEnded, scriptUsedUp };

class ScriptedRun {
public:
    explicit ScriptedRun(Script script);
    // A script read as the run reaches its commands, and a board typed in
    // behind the title screen's key, as `glowmarquint FILE` opens one.
    explicit ScriptedRun(std::unique_ptr<ScriptSource> source,
                         std::optional<OpenedBoard> opened = std::nullopt);
    ScriptedRun(const ScriptedRun&) = delete;
    ScriptedRun& operator=(const ScriptedRun&) = delete;

    ScriptedHost& host() { return host_; }
    Program& program() { return program_; }
    const Screen& screen() const { return platform_.screen(); }

    // Runs the program from its start until it ends or the script is used
    // up. Whatever else stops it (a rejected screen call, a malformed line of
    // a script read as it runs, an exception from a handler) is passed on.
    ScriptedRunEnd run();

    // The steps undo would walk, the one in progress ended: after run().
    EditHistory history();

private:
    void handBoard(std::optional<OpenedBoard> opened);

    ScriptedHost host_;
    Platform platform_;
    Program program_;
};

}  // namespace glow
