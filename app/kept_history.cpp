#include "app/kept_history.h"

#include <memory>

#include "app/scripted_run.h"

namespace glow {

EditHistory historyOfKeptKeys(std::string_view keptKeys) {
    ScriptedRun run(std::make_unique<ScriptReader>(textInput(keptKeys)));
    run.run();
    return run.history();
}

}  // namespace glow
