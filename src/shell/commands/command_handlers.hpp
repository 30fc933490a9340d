#pragma once

#include <string>
#include <string_view>

#include "core/app/app_handle.hpp"
#include "core/common/result.hpp"
#include "shell/commands/command_arguments.hpp"
#include "shell/commands/task_runtime.hpp"
#include "shell/commands/ui_call.hpp"

// The bodies of the web user interface's commands, grouped by concern, one
// file per group. Each body takes its arguments in the order of the command
// table and answers its call exactly once: an argument failure before anything
// runs, else the outcome of the services it calls.
namespace korvu::commands {

// What a body gets besides its responder: the application handle, the task
// runtime (for work that answers later) and the call's arguments.
struct CommandCall {
    const AppHandle& app;
    TaskRuntime& tasks;
    const CommandArguments& arguments;
};

using CommandHandler = void (*)(const CommandCall& call, Responder respond);

// ---- printers and configurations (printer_handlers.cpp) ----------------------
void handle_get_printers(const CommandCall& call, Responder respond);
void handle_get_configured_printers(const CommandCall& call, Responder respond);
void handle_save_printer_config(const CommandCall& call, Responder respond);

// ---- printing (printing_handlers.cpp) ----------------------------------------
void handle_print_html_to_printers(const CommandCall& call, Responder respond);
void handle_korvu_print_html(const CommandCall& call, Responder respond);

// ---- browsers and the bridge (browser_handlers.cpp) --------------------------
void handle_check_browser_extension(const CommandCall& call, Responder respond);
void handle_open_browser_extension_install(const CommandCall& call, Responder respond);
void handle_open_oauth_browser(const CommandCall& call, Responder respond);
void handle_open_url_in_browser(const CommandCall& call, Responder respond);
void handle_register_bridge(const CommandCall& call, Responder respond);

// ---- converter setup (converter_setup_handlers.cpp) --------------------------
void handle_initialize_korvu_app(const CommandCall& call, Responder respond);
// Whether a print would find a converter: its path, or null. Changes nothing.
void handle_find_converter(const CommandCall& call, Responder respond);

// ---- OAuth callback (oauth_handlers.cpp) -------------------------------------
void handle_listen_for_oauth_redirect(const CommandCall& call, Responder respond);
void handle_start_oauth_server(const CommandCall& call, Responder respond);
// Looks for the callback's result without holding a worker thread between looks.
void handle_wait_for_oauth_callback(const CommandCall& call, Responder respond);

// ---- sign-in data (sign_in_handlers.cpp) -------------------------------------
void handle_store_auth_data(const CommandCall& call, Responder respond);
void handle_logout_auth_data(const CommandCall& call, Responder respond);
void handle_get_auth_data(const CommandCall& call, Responder respond);

// ---- greeting, tokens, platform (misc_handlers.cpp) --------------------------
void handle_greet(const CommandCall& call, Responder respond);
void handle_store_token(const CommandCall& call, Responder respond);
void handle_get_stored_token(const CommandCall& call, Responder respond);
void handle_get_platform(const CommandCall& call, Responder respond);

}  // namespace korvu::commands
