#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/app/app_handle.hpp"

namespace korvu::desktop {

// One call of a program command from the page: its name and its arguments as
// the page sent them (JSON text).
struct CommandCall {
    std::string command;
    std::string arguments_json;
};

// The answer to a call: success or failure, each with a compact JSON value.
struct CommandAnswer {
    bool success = false;
    std::string value_json;
};

// A failure answer carrying `text` as its JSON string value, as the command
// table's own failures do.
CommandAnswer failure_answer(std::string_view text);

// Takes the answer to one call. Called exactly once, from any thread.
using AnswerSink = std::function<void(CommandAnswer)>;

// The program's command table as the framework sees it.
struct CommandDispatcher {
    // Handles a call and answers it through the sink, at once or later; false
    // when the name is not in the table (the sink is then left untouched).
    std::function<bool(const AppHandle&, CommandCall, AnswerSink)> dispatch;
    // The failure text for a name that is not in the table.
    std::function<std::string(std::string_view command)> not_found_message;
};

// The command table of the web user interface, with its own task runtime.
CommandDispatcher ui_command_dispatcher();

}  // namespace korvu::desktop
