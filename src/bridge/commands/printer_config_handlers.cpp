/*
 * Reads and saves one printer's configuration. Both handlers take the first printer the request
 * carries. get_printer_config looks it up by name among the configured printers.
 * save_printer_config validates it on native messaging, stores it through the config store and
 * answers with the saved record and the updated list.
 */
#include <string>

#include "bridge/commands/bridge_commands.hpp"
#include "core/config_store/printer_config_store.hpp"
#include "core/config_store/printer_config_validation.hpp"
#include "core/records/printer_records.hpp"

namespace korvu::bridge {
namespace {

// The first printer a request carries, if any.
const PrinterInfo* first_printer(const BridgeRequest& request) {
    // Absent printers and an empty list both count as none.
    if (!request.printers || request.printers->empty()) return nullptr;
    return &request.printers->front();
}

}  // namespace

BridgeReply BridgeCommands::get_printer_config(BridgeRequest& request) const {
    const PrinterInfo* wanted = first_printer(request);
    // With no printer, the lookup runs with an empty name.
    const std::string name = wanted ? wanted->name : std::string();

    auto found = find_printer_by_name(get_configured_printers(app_), name);
    if (!found) return failure_reply(request, "PRINTER_NOT_FOUND", "Printer not found: " + name);

    BridgeReply reply = reply_base(request, true);
    reply.set("type", "PRINTER_CONFIG");
    reply.set("printer", printer_info_to_value(*found));
    return reply;
}

BridgeReply BridgeCommands::save_printer_config(BridgeRequest& request) const {
    const PrinterInfo* received = first_printer(request);
    if (!received) {
        return failure_reply(request, "INVALID_CONFIG", "No printer configuration provided");
    }
    // A copy of the received record is taken, and the reply later reports this copy as the saved
    // printer.
    const PrinterInfo record = *received;

    const auto save_failure = [&](std::string message) {
        // Messages starting with "Invalid" are validation failures and map to INVALID_CONFIG; any
        // other message maps to SAVE_FAILED.
        const char* code = message.starts_with("Invalid") ? "INVALID_CONFIG" : "SAVE_FAILED";
        return failure_reply(request, code, std::move(message));
    };

    // The WebSocket side leaves validation to the store, which runs the same checks.
    if (transport_ == Transport::NativeMessaging) {
        if (auto valid = validate_printer_config(record); !valid) {
            return save_failure(std::move(valid.error()));
        }
    }
    // Qualified with korvu:: so that it calls the store's free function rather than this member of
    // the same name; on success it yields the printer list after the save.
    auto saved = korvu::save_printer_config(app_, record);
    if (!saved) return save_failure(std::move(saved.error()));

    BridgeReply reply = reply_base(request, true);
    reply.set("type", "PRINTER_CONFIG_UPDATED");
    reply.set("message", "Printer configuration saved");
    reply.set("printer", printer_info_to_value(record));
    reply.set("printers", printer_list_to_value(*saved));
    return reply;
}

}  // namespace korvu::bridge
