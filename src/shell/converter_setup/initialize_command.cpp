/*
 * Runs dependency setup with a callback that forwards each progress message to the app as an
 * event, and turns the outcome into one of two texts depending on whether anything was downloaded.
 */
#include "shell/converter_setup/initialize_command.hpp"

#include "shell/converter_setup/dependency_setup.hpp"
#include "shell/converter_setup/setup_progress_event.hpp"

namespace korvu::converter_setup {

Result<std::string> initialize_korvu_app(const AppHandle& app) {
    auto outcome =
        initialize_dependencies([&app](std::string_view text) { emit_setup_progress(app, text); });
    if (!outcome) return failure("Failed to initialize dependencies: " + outcome.error());
    if (outcome->downloaded)
        return std::string("Dependencies successfully downloaded and installed.");
    return std::string("Dependencies were already installed and validated.");
}

}  // namespace korvu::converter_setup
