#pragma once

#include <string>
#include <string_view>

#include "core/app/app_handle.hpp"
#include "shell/commands/task_runtime.hpp"
#include "shell/commands/ui_call.hpp"

namespace korvu::commands {

// Hands one call of the web user interface to its command. Names are compared
// byte for byte with the table's 21 names, from the first row down. True when
// the name is in the table: the call is then answered exactly once through
// `respond`. A "main" command runs on the calling thread and is answered before
// dispatch returns; a "task" command runs on `tasks`, and the one command that
// waits up to a minute on purpose (listen_for_oauth_redirect) on a detached
// thread of its own; either is answered when it ends, possibly after later
// calls. Only commands that touch nothing but memory run on the calling
// thread. False when the name is not in the table:
// nothing is touched and `respond` is not called; the caller answers the call
// with command_not_found_message. Arguments are taken as the command's body needs
// them: argument text that is not one JSON value, or the first argument that is
// missing or of the wrong type or shape, fails the call with the framework's
// message, naming the command (and the key), before the body runs; a value that
// is not an object counts as an object with no keys.
//
// The page's argument text goes on unchanged, as the web channel delivers it: a
// parsed value cannot show keys written twice, so the print commands refuse a
// `req` object that repeats `html`, `printers` or `printer_type` only when the
// call carries the text.
bool dispatch_ui_command(const AppHandle& app, TaskRuntime& tasks, UiCall call, Responder respond);

// The framework's failure text for a call whose name no command has.
std::string command_not_found_message(std::string_view command);

}  // namespace korvu::commands
