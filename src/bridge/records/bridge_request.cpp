/*
 * Parses bridge requests by describing the record's shape to the generic json_read reader, which
 * fills a BridgeRequest in place.
 */
#include "bridge/records/bridge_request.hpp"

#include "core/records/printer_record_slots.hpp"

namespace korvu {

namespace {

// The slot captures `out` by reference, so it may only be used while that request lives, as
// parse_bridge_request does.
json_read::Slot request_slot(BridgeRequest& out) {
    return json_read::record_slot("WsRequest", [&out] {
        return json_read::RecordShape{
            "WsRequest",
            {
                {"id", json_read::optional_string_slot(out.id), false},
                {"command", json_read::string_slot(out.command)},
                {"html", json_read::optional_string_slot(out.html), false},
                {"printers", json_read::optional_printer_list_slot(out.printers), false},
            },
            // The array form needs all four values.
            4};
    });
}

}  // namespace

Result<BridgeRequest> parse_bridge_request(std::string_view text) {
    BridgeRequest request;
    if (Status status = json_read::read_json_text(text, request_slot(request)); !status) {
        return failure(std::move(status.error()));
    }
    return request;
}

nlohmann::json request_id_value(const std::optional<std::string>& id) {
    // An absent id becomes JSON null, so the reply's id is null rather than missing.
    return id ? nlohmann::json(*id) : nlohmann::json(nullptr);
}

}  // namespace korvu
