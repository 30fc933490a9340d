#include <memory>
#include <utility>

#include "desktop/framework/command_channel.hpp"
#include "shell/commands/command_handlers.hpp"
#include "shell/commands/task_runtime.hpp"
#include "shell/commands/ui_command_dispatcher.hpp"

namespace korvu::desktop {

CommandAnswer failure_answer(std::string_view text) {
    return {false, commands::json_text(text)};
}

CommandDispatcher ui_command_dispatcher() {
    // The runtime lives as long as the dispatcher, which the application keeps
    // until the process ends.
    auto runtime = std::make_shared<commands::TaskRuntime>();
    CommandDispatcher dispatcher;
    dispatcher.dispatch = [runtime](const AppHandle& app, CommandCall call, AnswerSink answer) {
        // The page's argument text goes on unchanged, so keys written twice are seen.
        return commands::dispatch_ui_command_text(
            app, *runtime, std::move(call.command), std::move(call.arguments_json),
            [answer = std::move(answer)](commands::UiAnswer a) {
                answer({a.success, std::move(a.value_json)});
            });
    };
    dispatcher.not_found_message = [](std::string_view command) {
        return commands::command_not_found_message(command);
    };
    return dispatcher;
}

}  // namespace korvu::desktop
