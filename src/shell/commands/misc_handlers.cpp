// greet, the retired token commands and get_platform.
#include "core/platform/platform_paths.hpp"
#include "shell/commands/command_handlers.hpp"

namespace korvu::commands {

void handle_greet(const CommandCall& call, Responder respond) {
    auto name = call.arguments.string("name");
    if (!name) return respond(failure_answer(name.error()));
    respond(success_answer(json_text("Hello, " + *name + "! Korvu Print is ready.")));
}

// The token is required and then dropped: nothing is stored.
void handle_store_token(const CommandCall& call, Responder respond) {
    auto token = call.arguments.string("token");
    if (!token) return respond(failure_answer(token.error()));
    respond(success_answer(std::string(kJsonNull)));
}

void handle_get_stored_token(const CommandCall&, Responder respond) {
    respond(success_answer(json_text("")));
}

void handle_get_platform(const CommandCall&, Responder respond) {
    respond(success_answer(json_text(platform::current_table().platform_name)));
}

}  // namespace korvu::commands
