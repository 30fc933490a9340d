// The OAuth callback server's commands.
#include <memory>

#include "core/records/json_text_writer.hpp"
#include "shell/commands/command_handlers.hpp"
#include "shell/oauth/oauth_commands.hpp"

namespace korvu::commands {
namespace {

// One look; when it finds nothing, the next one is a timer's task, so no worker
// thread is held while the wait lasts.
void look_for_oauth_result(TaskRuntime& tasks, std::shared_ptr<const oauth::OAuthWait> wait,
                           Responder respond) {
    if (auto result = wait->look()) {
        return respond(success_answer(to_compact_json_text(oauth::to_json(*result))));
    }
    tasks.spawn_after(oauth::kOAuthLookInterval, [&tasks, wait, respond = std::move(respond)] {
        look_for_oauth_result(tasks, wait, respond);
    });
}

}  // namespace

void handle_listen_for_oauth_redirect(const CommandCall&, Responder respond) {
    respond(text_or_failure(oauth::listen_for_oauth_redirect()));
}

void handle_start_oauth_server(const CommandCall& call, Responder respond) {
    auto state = call.arguments.optional_string("state");
    if (!state) return respond(failure_answer(state.error()));
    respond(success_answer(
        to_compact_json_text(oauth::to_json(oauth::start_oauth_server(std::move(*state))))));
}

void handle_wait_for_oauth_callback(const CommandCall& call, Responder respond) {
    auto timeout = call.arguments.unsigned_integer("timeout");
    if (!timeout) return respond(failure_answer(timeout.error()));
    look_for_oauth_result(call.tasks, std::make_shared<const oauth::OAuthWait>(*timeout),
                          std::move(respond));
}

}  // namespace korvu::commands
