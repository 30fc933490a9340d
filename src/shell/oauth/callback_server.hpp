#pragma once

#include <optional>
#include <string>

#include "core/common/result.hpp"
#include "shell/oauth/callback_turns.hpp"

namespace korvu::oauth {

// Serves one OAuth redirect on 127.0.0.1:5173 in `turn` and gives the
// authorization code or a failure text: the system's text when the port cannot
// be bound, "Failed to receive request", the URL parser's text for a target
// that does not parse (answered with 500 and no body), "OAuth error: {value}",
// "Missing authorization code", or, with an `expected_state` the callback does
// not carry, "OAuth state mismatch". Every parsed callback gets the page.
//
// The wait is bounded: it ends with kCallbackTimeoutText once
// settings::oauth_callback_wait() has passed, and with kReplacedText when a
// newer turn is taken meanwhile. Holds the calling thread while it serves; the
// port is free again when it returns.
Result<std::string> receive_oauth_callback(const CallbackTurn& turn,
                                           const std::optional<std::string>& expected_state);

// The same in a turn of its own, taken at the call.
Result<std::string> receive_oauth_callback(
    const std::optional<std::string>& expected_state = std::nullopt);

}  // namespace korvu::oauth
