#include "shell/oauth/oauth_commands.hpp"

#include <chrono>
#include <system_error>
#include <thread>

#include "core/common/fatal.hpp"
#include "shell/oauth/callback_server.hpp"
#include "shell/oauth/callback_turns.hpp"
#include "shell/oauth/oauth_result_slot.hpp"

namespace korvu::oauth {
namespace {

using Clock = std::chrono::steady_clock;

// now + timeout, or nothing when that lies beyond what the clock can hold.
std::optional<Clock::time_point> deadline_after(std::uint64_t timeout_ms) {
    const auto now = Clock::now();
    const auto room =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
    if (timeout_ms >= static_cast<std::uint64_t>(room.count())) return std::nullopt;
    return now + std::chrono::milliseconds(timeout_ms);
}

}  // namespace

void oauth_server_thread(const CallbackTurn& turn, std::optional<std::string> expected_state) {
    const auto outcome = receive_oauth_callback(turn, expected_state);
    store_if_current(turn, OAuthResult::from_outcome(outcome));
}

ServerStartResult start_oauth_server(std::optional<std::string> state) {
    // From here on only the new attempt's server may fill the slot, and the
    // older server is asked to free the port for it.
    auto turn = take_callback_turn();
    // A new sign-in attempt must not be answered with an older attempt's result.
    OAUTH_RESULT.clear();
    try {
        std::thread(oauth_server_thread, std::move(turn), std::move(state)).detach();
    } catch (const std::system_error& error) {
        fatal(std::string("failed to spawn the OAuth callback thread: ") + error.what());
    }
    return ServerStartResult{};
}

OAuthWait::OAuthWait(std::uint64_t timeout_ms) : deadline_(deadline_after(timeout_ms)) {}

std::optional<OAuthResult> OAuthWait::look() const {
    if (auto result = OAUTH_RESULT.peek()) return result;
    if (deadline_ && Clock::now() >= *deadline_) {
        return OAuthResult::failed(std::string(kCallbackTimeoutText));
    }
    return std::nullopt;
}

OAuthResult wait_for_oauth_callback(std::uint64_t timeout_ms) {
    const OAuthWait wait(timeout_ms);
    for (;;) {
        if (auto result = wait.look()) return *result;
        std::this_thread::sleep_for(kOAuthLookInterval);
    }
}

Result<std::string> listen_for_oauth_redirect() {
    return receive_oauth_callback();
}

}  // namespace korvu::oauth
