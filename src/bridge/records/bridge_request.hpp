#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.hpp"
#include "core/records/printer_records.hpp"

namespace korvu {

// The request record of both bridge transports, the WebSocket and the
// native-messaging channel.
struct BridgeRequest {
    std::optional<std::string> id;
    std::string command;
    std::optional<std::string> html;
    std::optional<std::vector<PrinterInfo>> printers;
};

// Reads the whole text of one request: an object (keys in document order,
// "id", "command", "html", "printers"; others skipped) or an array of exactly
// those four values. Faults come back as the reader's message ending in
// " at line <l> column <c>". The messages call the record "WsRequest", the
// name the logged parse errors have always given it.
Result<BridgeRequest> parse_bridge_request(std::string_view text);

// The request's id as a reply value: the same text, or null when absent.
nlohmann::json request_id_value(const std::optional<std::string>& id);

}  // namespace korvu
