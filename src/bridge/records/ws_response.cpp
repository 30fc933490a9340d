/*
 * Writes the WebSocket short reply from an ordered_json object, so the keys keep insertion order
 * instead of the sorted order BridgeReply produces.
 */
#include "bridge/records/ws_response.hpp"

#include <nlohmann/json.hpp>

#include "core/records/json_text_writer.hpp"

namespace korvu {

std::string ws_response_to_json(const WsResponse& response) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["id"] = response.id ? nlohmann::ordered_json(*response.id) : nullptr;
    object["success"] = response.success;
    object["message"] = response.message;
    return to_compact_json_text(object);
}

}  // namespace korvu
