#include "shell/converter_setup/setup_progress_event.hpp"

#include <exception>
#include <nlohmann/json.hpp>
#include <string>

namespace korvu::converter_setup {

void emit_setup_progress(const AppHandle& app, std::string_view text) {
    try {
        const std::string payload =
            nlohmann::json(std::string(text))
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        app.emit(kSetupProgressEvent, payload);
    } catch (const std::exception&) {
        // Progress is a courtesy: the run goes on without it.
    }
}

}  // namespace korvu::converter_setup
