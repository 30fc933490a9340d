#include "shell/startup/run.hpp"

#include <memory>
#include <string>

#include "bridge/native_messaging/native_messaging_loop.hpp"
#include "core/app/app_handle.hpp"
#include "core/common/diagnostics.hpp"
#include "core/sign_in_store/app_state.hpp"
#include "shell/startup/argument_list.hpp"
#include "shell/startup/mode_choice.hpp"
#include "shell/startup/standard_streams.hpp"

namespace korvu::shell {
namespace {

// Answers the browser on standard input and output until the input ends.
// The stored sign-in data is not restored here: no bridge command reads it, and
// a browser may start the host for every message, so a start does not pay for
// reading and decrypting it (nor map the cipher library). A command that needs
// the sign-in data restores it first with restore_auth_state.
int run_native_messaging() {
    const AppHandle app(std::make_shared<AppState>(AppState::make()));
    bridge::native_messaging_loop(app);
    return 0;
}

}  // namespace

int run(int argc, char** argv, TrayRunner run_tray) {
    ignore_broken_pipe();
    reopen_closed_standard_streams();
    const std::vector<std::string> arguments = collect_arguments(argc, argv);

    log_error_line("🚀 KORVU-ZRB-v4.1: App started with args: " + quoted_argument_list(arguments));

    if (choose_mode(arguments) == Mode::NativeMessaging) return run_native_messaging();

    // Tray mode builds its application context (on a large-stack thread) once
    // it is chosen: the choice depends on the arguments alone, and the
    // native-messaging host needs nothing of that context.
    return run_tray(argc, argv);
}

}  // namespace korvu::shell
