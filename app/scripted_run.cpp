/*
 * Stacks program on platform on host, then runs it. The members' declaration order matters,
 * because each constructor takes the member built before it.
 */
#include "app/scripted_run.h"

namespace glow {

ScriptedRun::ScriptedRun(Script script) : host_(std::move(script)), platform_(host_), program_(platform_) {}

ScriptedRun::ScriptedRun(std::unique_ptr<ScriptSource> source)
    : host_(std::move(source)), platform_(host_), program_(platform_) {}

ScriptedRunEnd ScriptedRun::run() {
    try {
        program_.run();
        return ScriptedRunEnd::programEnded;
    } catch (const ScriptUsedUp&) {
        return ScriptedRunEnd::scriptUsedUp;
    }
}

}  // namespace glow
