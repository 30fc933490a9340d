#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/result.hpp"

namespace korvu::oauth {

// The port of the local callback server.
inline constexpr std::uint16_t kOAuthCallbackPort = 5173;

// The failure of a callback wait whose time ran out.
inline constexpr std::string_view kCallbackTimeoutText = "Timeout waiting for OAuth callback";

// The outcome of one callback as the user interface receives it: a code
// exactly when `success`, an error text exactly when not.
struct OAuthResult {
    bool success = false;
    std::optional<std::string> code;
    std::optional<std::string> error;

    static OAuthResult from_outcome(const Result<std::string>& outcome);
    static OAuthResult failed(std::string error);

    bool operator==(const OAuthResult&) const = default;
};

// The answer of `start_oauth_server`.
struct ServerStartResult {
    bool success = true;
    std::uint16_t port = kOAuthCallbackPort;
    std::optional<std::string> error;
};

// JSON forms with keys in record order: {"success","code","error"} and
// {"success","port","error"}.
nlohmann::ordered_json to_json(const OAuthResult& result);
nlohmann::ordered_json to_json(const ServerStartResult& result);

}  // namespace korvu::oauth
