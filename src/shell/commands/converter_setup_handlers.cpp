// initialize_korvu_app: one converter setup run with its progress events.
#include "shell/commands/command_handlers.hpp"
#include "shell/converter_setup/initialize_command.hpp"

namespace korvu::commands {

void handle_initialize_korvu_app(const CommandCall& call, Responder respond) {
    respond(text_or_failure(converter_setup::initialize_korvu_app(call.app)));
}

}  // namespace korvu::commands
