#include "app/scripted_run.h"

#include "app/program_board.h"

namespace glow {

ScriptedRun::ScriptedRun(Script script) : host_(std::move(script)), platform_(host_), program_(platform_) {
    host_.handleBoard({[this] { return viewBoard(program_); }, std::nullopt});
}

ScriptedRun::ScriptedRun(std::unique_ptr<ScriptSource> source, std::optional<OpenedBoard> opened)
    : host_(std::move(source)), platform_(host_), program_(platform_) {
    host_.handleBoard({[this] { return viewBoard(program_); }, std::move(opened)});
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
