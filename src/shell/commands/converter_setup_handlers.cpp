// initialize_korvu_app: one converter setup run with its progress events;
// find_converter: the converter a print would use now.
#include "core/printing/converter_location.hpp"
#include "shell/commands/command_handlers.hpp"
#include "shell/converter_setup/initialize_command.hpp"

namespace korvu::commands {

void handle_initialize_korvu_app(const CommandCall& call, Responder respond) {
    respond(text_or_failure(converter_setup::initialize_korvu_app(call.app)));
}

// The path as text, or null when a print would find no converter.
void handle_find_converter(const CommandCall&, Responder respond) {
    const auto converter = usable_converter();
    if (!converter) return respond(success_answer(std::string(kJsonNull)));
    respond(success_answer(json_text(converter->string())));
}

}  // namespace korvu::commands
