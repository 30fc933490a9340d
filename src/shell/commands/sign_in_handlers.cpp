// store_auth_data, logout_auth_data, get_auth_data.
#include "core/records/json_text_writer.hpp"
#include "shell/commands/command_handlers.hpp"
#include "shell/sign_in/auth_data_commands.hpp"

namespace korvu::commands {

// A missing or non-string laravelToken answers the failure before shell::store_auth_data runs;
// success answers JSON null.
void handle_store_auth_data(const CommandCall& call, Responder respond) {
    auto token = call.arguments.string("laravelToken");
    if (!token) return respond(failure_answer(token.error()));
    respond(null_or_failure(shell::store_auth_data(call.app, std::move(*token))));
}

void handle_logout_auth_data(const CommandCall& call, Responder respond) {
    respond(null_or_failure(shell::logout_auth_data(call.app)));
}

// With no stored sign-in data the answer is a success carrying null, not a failure.
void handle_get_auth_data(const CommandCall& call, Responder respond) {
    const auto auth = shell::get_auth_data(call.app);
    if (!auth) return respond(success_answer(std::string(kJsonNull)));
    // The answer uses the key laravel_token, while the stored value came in as laravelToken. An
    // example answer is {"laravel_token":"abc"}.
    nlohmann::ordered_json value;
    value["laravel_token"] = auth->laravel_token;
    respond(success_answer(to_compact_json_text(value)));
}

}  // namespace korvu::commands
