/*
 * Answers the two printer-listing commands from the configured printers: GET_PRINTERS as
 * AVAILABLE_PRINTERS and GET_ALL_PRINTER_CONFIGS as ALL_PRINTER_CONFIGS, with the same list either
 * way.
 */
#include "bridge/commands/bridge_commands.hpp"
#include "core/common/diagnostics.hpp"
#include "core/config_store/printer_config_store.hpp"
#include "core/records/printer_records.hpp"

namespace korvu::bridge {

BridgeReply BridgeCommands::get_printers(BridgeRequest& request) const {
    const auto printers = get_configured_printers(app_);
    // Only the WebSocket writes this diagnostic line, which keeps native messaging's standard
    // output to reply frames.
    if (transport_ == Transport::WebSocket) {
        log_line("✅ Returning " + std::to_string(printers.size()) + " printers");
    }
    BridgeReply reply = reply_base(request, true);
    reply.set("type", "AVAILABLE_PRINTERS");
    reply.set("printers", printer_list_to_value(printers));
    return reply;
}

BridgeReply BridgeCommands::get_all_printer_configs(BridgeRequest& request) const {
    BridgeReply reply = reply_base(request, true);
    reply.set("type", "ALL_PRINTER_CONFIGS");
    reply.set("printers", printer_list_to_value(get_configured_printers(app_)));
    return reply;
}

}  // namespace korvu::bridge
