#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/common/result.hpp"
#include "shell/oauth/oauth_records.hpp"

namespace korvu::oauth {

// Body of a callback server thread: serves one callback and puts its outcome
// in OAUTH_RESULT.
void oauth_server_thread(std::optional<std::string> expected_state);

// Empties OAUTH_RESULT and starts a detached thread running
// oauth_server_thread; answers at once, before the port is bound. With a
// `state`, a callback carrying another state ends in "OAuth state mismatch".
ServerStartResult start_oauth_server(std::optional<std::string> state = std::nullopt);

// Looks at OAUTH_RESULT at once and then every 100 ms until it holds a result
// or `timeout_ms` milliseconds have passed; the time-out result is {false, null,
// "Timeout waiting for OAuth callback"}.
OAuthResult wait_for_oauth_callback(std::uint64_t timeout_ms);

// Serves one callback on the calling thread: the code, or the failure text.
Result<std::string> listen_for_oauth_redirect();

}  // namespace korvu::oauth
