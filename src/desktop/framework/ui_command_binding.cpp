#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

#include "desktop/framework/command_channel.hpp"
#include "shell/commands/task_runtime.hpp"
#include "shell/commands/ui_command_dispatcher.hpp"

namespace korvu::desktop {

CommandDispatcher ui_command_dispatcher() {
    // Tasks may still run when the process ends; the runtime lives as long as
    // the dispatcher, which the application keeps to the end.
    auto runtime = std::make_shared<commands::TaskRuntime>();
    CommandDispatcher dispatcher;
    dispatcher.dispatch = [runtime](const AppHandle& app, CommandCall call, AnswerSink answer) {
        commands::UiCall ui_call{std::move(call.command),
                                 nlohmann::json::parse(call.arguments_json, nullptr, false)};
        return commands::dispatch_ui_command(
            app, *runtime, std::move(ui_call), [answer = std::move(answer)](commands::UiAnswer a) {
                answer({a.success, std::move(a.value_json)});
            });
    };
    dispatcher.not_found_message = [](std::string_view command) {
        return commands::command_not_found_message(command);
    };
    return dispatcher;
}

}  // namespace korvu::desktop
