/*
 * Sets up host, platform and program, each built on the one before, then runs them. handBoard
 * comes last because the views it gives the host refer to program_.
 */
#include "app/scripted_run.h"

#include "app/kept_history.h"
#include "app/program_board.h"

namespace glow {

ScriptedRun::ScriptedRun(Script script) : host_(std::move(script)), platform_(host_), program_(platform_) {
    handBoard(std::nullopt);
}

ScriptedRun::ScriptedRun(std::unique_ptr<ScriptSource> source, std::optional<OpenedBoard> opened)
    : host_(std::move(source)), platform_(host_), program_(platform_) {
    handBoard(std::move(opened));
}

// The host's gestures plan from the program's state.
void ScriptedRun::handBoard(std::optional<OpenedBoard> opened) {
    host_.handleBoard(boardHandlingOf(program_, std::move(opened), historyOfKeptKeys));
}

EditHistory ScriptedRun::history() {
    // Ends the step in progress first, so that the history includes it.
    host_.endStep();
    return host_.hand().history();
}

ScriptedRunEnd ScriptedRun::run() {
    try {
        program_.run();
        return ScriptedRunEnd::programEnded;
    } catch (const ScriptUsedUp&) {
        return ScriptedRunEnd::scriptUsedUp;
    }
}

}  // namespace glow
