#include "shell/startup/run.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "bridge/native_messaging/native_messaging_loop.hpp"
#include "core/app/app_handle.hpp"
#include "core/common/diagnostics.hpp"
#include "core/sign_in_store/app_state.hpp"
#include "shell/single_instance/tray_instance.hpp"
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

// How long a later start waits for the running instance to show its window:
// one that is still starting answers once its window exists.
constexpr std::chrono::milliseconds kShowAnswerWait{10000};
constexpr std::chrono::milliseconds kClaimRetryPause{100};

// Tray mode once per user and display: this process becomes the instance, or
// asks the running one to show its window and ends. A running instance that
// ends meanwhile leaves its place to this one; one that cannot be reached (it
// is still starting, or ending) is asked again until kShowAnswerWait has passed.
// Without a folder of the user's own to elect an instance in, tray mode runs
// unguarded, as it did before there was a guard.
int run_tray_once(int argc, char** argv, TrayRunner run_tray) {
    // Without a display there is nothing to run once on; the desktop library
    // says what is missing.
    if (!display_key(platform::process_env)) return run_tray(argc, argv, -1);
    const auto unguarded = [&](const std::string& reason) {
        log_error_line("korvu-zrb cannot make sure that it runs once on this display: " + reason);
        return run_tray(argc, argv, -1);
    };
    const auto address = instance_address();
    if (!address) return unguarded(address.error());
    const auto deadline = std::chrono::steady_clock::now() + kShowAnswerWait;
    for (;;) {
        auto claim = claim_instance(*address);
        if (!claim) return unguarded(claim.error());
        // The lock stays held while tray mode runs.
        if (*claim) return run_tray(argc, argv, (*claim)->listener.release());

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const Status shown = ask_to_show_window(address->socket, left);
        if (shown) {
            log_error_line("korvu-zrb is already running on this display: its window is shown");
            return 0;
        }
        if (std::chrono::steady_clock::now() + kClaimRetryPause >= deadline) {
            log_error_line("korvu-zrb is already running on this display but did not answer: " +
                           shown.error());
            return 1;
        }
        std::this_thread::sleep_for(kClaimRetryPause);
    }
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
    return run_tray_once(argc, argv, run_tray);
}

}  // namespace korvu::shell
