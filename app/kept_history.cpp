/*
 * Replays the keys on a fresh ScriptedRun. Running out of script is a normal end there, while a
 * std::exception yields no history at all.
 */
#include "app/kept_history.h"

#include <exception>
#include <memory>

#include "app/program_board.h"
#include "app/scripted_run.h"

namespace glow {

std::optional<KeptRun> historyOfKeptKeys(std::string_view keptKeys) {
    try {
        ScriptedRun run(std::make_unique<ScriptReader>(textInput(keptKeys)));
        run.run();
        return KeptRun{run.history(), boardOfProgram(run.program().state())};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace glow
