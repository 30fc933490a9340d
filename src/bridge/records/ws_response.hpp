#pragma once

#include <optional>
#include <string>

namespace korvu {

// The short reply of the WebSocket server for a command it does not know.
struct WsResponse {
    std::optional<std::string> id;
    bool success = false;
    std::string message;
};

// Compact JSON with the keys in declaration order: {"id":…,"success":…,"message":…}.
std::string ws_response_to_json(const WsResponse& response);

}  // namespace korvu
