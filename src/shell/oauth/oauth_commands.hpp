#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/common/result.hpp"
#include "shell/oauth/callback_turns.hpp"
#include "shell/oauth/oauth_records.hpp"

namespace korvu::oauth {

// Body of a callback server thread: serves one callback in `turn` and puts its
// outcome in OAUTH_RESULT unless a newer turn has been taken meanwhile.
void oauth_server_thread(const CallbackTurn& turn, std::optional<std::string> expected_state);

// Takes a new callback turn (the server of an older attempt stops waiting and
// has freed the port when this goes on), empties OAUTH_RESULT and starts a
// detached thread running oauth_server_thread; answers then, before the port is
// bound. With a
// `state`, a callback carrying another state ends in "OAuth state mismatch".
// The server gives up after settings::oauth_callback_wait(), which puts the
// time-out result in the slot.
ServerStartResult start_oauth_server(std::optional<std::string> state = std::nullopt);

// How long a wait pauses between two looks at OAUTH_RESULT.
inline constexpr std::chrono::milliseconds kOAuthLookInterval{100};

// One wait for a callback's result, `timeout_ms` milliseconds from its making
// (a deadline beyond what the clock can hold means none). Each look answers the
// result OAUTH_RESULT holds, else the time-out result {false, null, "Timeout
// waiting for OAuth callback"} once the deadline has passed, else nothing: look
// again after kOAuthLookInterval. The slot's lock is held only while looking.
class OAuthWait {
  public:
    explicit OAuthWait(std::uint64_t timeout_ms);
    std::optional<OAuthResult> look() const;

  private:
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// Looks at OAUTH_RESULT at once and then every 100 ms on the calling thread
// until it holds a result or `timeout_ms` milliseconds have passed.
OAuthResult wait_for_oauth_callback(std::uint64_t timeout_ms);

// Serves one callback on the calling thread in a turn of its own, bounded like
// every wait: the code, or the failure text.
Result<std::string> listen_for_oauth_redirect();

}  // namespace korvu::oauth
