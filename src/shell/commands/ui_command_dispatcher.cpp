#include "shell/commands/ui_command_dispatcher.hpp"

#include <array>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/common/fatal.hpp"
#include "shell/commands/command_handlers.hpp"

namespace korvu::commands {
namespace {

// Where a command runs: "main" on the thread that delivers the call (the
// window's event loop in tray mode), "task" on the task runtime, "thread" on a
// thread of its own. Only commands that touch nothing but memory run on
// "main": a command that runs a tool (lpstat, the converter, lp), reads or
// writes a file or waits on the network would hold the window for as long as
// that takes (a scheduler that does not answer holds lpstat for minutes). A
// command that may wait long (the one-request callback server waits up to
// settings::oauth_callback_wait(), a minute by default; a save waits up to
// settings::save_lock_timeout() for a save lock that another process, perhaps
// a stopped one, holds) gets a thread of its own, so it never keeps a worker of
// the runtime from the other tasks.
enum class Runs { main, task, thread };

struct CommandRow {
    std::string_view name;
    Runs runs;
    CommandHandler handler;
};

// clang-format off
constexpr std::array<CommandRow, 22> kCommands{{
    {"initialize_korvu_app", Runs::task, handle_initialize_korvu_app},
    {"greet", Runs::main, handle_greet},
    {"get_printers", Runs::task, handle_get_printers},
    {"get_configured_printers", Runs::task, handle_get_configured_printers},
    {"save_printer_config", Runs::thread, handle_save_printer_config},
    {"print_html_to_printers", Runs::task, handle_print_html_to_printers},
    {"check_browser_extension", Runs::task, handle_check_browser_extension},
    {"open_browser_extension_install", Runs::task, handle_open_browser_extension_install},
    {"korvu_print_html", Runs::main, handle_korvu_print_html},
    {"open_oauth_browser", Runs::task, handle_open_oauth_browser},
    {"store_token", Runs::main, handle_store_token},
    {"get_stored_token", Runs::main, handle_get_stored_token},
    {"listen_for_oauth_redirect", Runs::thread, handle_listen_for_oauth_redirect},
    {"start_oauth_server", Runs::task, handle_start_oauth_server},
    {"wait_for_oauth_callback", Runs::task, handle_wait_for_oauth_callback},
    {"store_auth_data", Runs::task, handle_store_auth_data},
    {"logout_auth_data", Runs::task, handle_logout_auth_data},
    {"get_auth_data", Runs::main, handle_get_auth_data},
    {"get_platform", Runs::main, handle_get_platform},
    {"open_url_in_browser", Runs::task, handle_open_url_in_browser},
    {"register_bridge", Runs::task, handle_register_bridge},
    {"find_converter", Runs::task, handle_find_converter},
}};
// clang-format on

const CommandRow* find_command(std::string_view name) {
    for (const CommandRow& row : kCommands) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

}  // namespace

bool dispatch_ui_command(const AppHandle& app, TaskRuntime& tasks, UiCall call, Responder respond) {
    const CommandRow* row = find_command(call.command);
    if (row == nullptr) return false;
    // A task takes the whole call with it and reads its arguments itself.
    auto body = [row, app, &tasks, call = std::move(call), respond = std::move(respond)]() mutable {
        auto arguments = CommandArguments::read(std::move(call.command), std::move(call.arguments));
        if (!arguments) return respond(failure_answer(arguments.error()));
        row->handler(CommandCall{app, tasks, *arguments}, std::move(respond));
    };
    switch (row->runs) {
        case Runs::main:
            body();
            break;
        case Runs::task:
            tasks.spawn(std::move(body));
            break;
        case Runs::thread:
            try {
                std::thread(std::move(body)).detach();
            } catch (const std::system_error& error) {
                fatal("failed to start the thread of command " + std::string(row->name) + ": " +
                      error.what());
            }
            break;
    }
    return true;
}

std::string command_not_found_message(std::string_view command) {
    return "command " + std::string(command) + " not found";
}

}  // namespace korvu::commands
