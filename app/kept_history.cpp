#include "app/kept_history.h"

#include <exception>
#include <memory>

#include "app/scripted_run.h"

namespace glow {

std::optional<EditHistory> historyOfKeptKeys(std::string_view keptKeys) {
    try {
        ScriptedRun run(std::make_unique<ScriptReader>(textInput(keptKeys)));
        run.run();
        return run.history();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace glow
