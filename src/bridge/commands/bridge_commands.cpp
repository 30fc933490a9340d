/*
 * Holds the table of the six bridge commands and dispatches requests through it. find maps a
 * command name to its row, and run calls that row's member-function handler on this object or, for
 * a null row, builds the unknown-command answer. reply_base and failure_reply build the common
 * fields every handler's reply starts from.
 */
#include "bridge/commands/bridge_commands.hpp"

#include <algorithm>
#include <string_view>

namespace korvu::bridge {
namespace {

constexpr std::string_view kUnknownCommand = "Unknown command";

}  // namespace

// clang-format off
const std::array<BridgeCommands::Row, 6> BridgeCommands::kCommands{{
    {"KORVU_PING", Waits::Nothing, &BridgeCommands::ping},
    {"GET_PRINTERS", Waits::FilesOrLpstat, &BridgeCommands::get_printers},
    {"PRINT_HTML", Waits::Printing, &BridgeCommands::print_html},
    {"GET_ALL_PRINTER_CONFIGS", Waits::FilesOrLpstat, &BridgeCommands::get_all_printer_configs},
    {"GET_PRINTER_CONFIG", Waits::FilesOrLpstat, &BridgeCommands::get_printer_config},
    {"SAVE_PRINTER_CONFIG", Waits::SaveLock, &BridgeCommands::save_printer_config},
}};
// clang-format on

const BridgeCommands::Row* BridgeCommands::find(std::string_view name) {
    // The projection compares each row's name with `name`; the first matching row in table order
    // is returned.
    const auto row = std::ranges::find(kCommands, name, &Row::name);
    return row == kCommands.end() ? nullptr : &*row;
}

CommandReply BridgeCommands::run(const Row* row, BridgeRequest request) const {
    // Calls the handler as a pointer to member on this object and passes the by-value request as
    // an lvalue, so handlers may move out its html and printers.
    if (row != nullptr) return (this->*row->handler)(request);
    // For an unknown command, the WebSocket gets the short WsResponse record and native messaging
    // gets a full failure reply with errorCode UNKNOWN_COMMAND.
    if (transport_ == Transport::WebSocket) {
        return WsResponse{request.id, false, std::string(kUnknownCommand)};
    }
    return failure_reply(request, "UNKNOWN_COMMAND", std::string(kUnknownCommand));
}

BridgeReply BridgeCommands::reply_base(const BridgeRequest& request, bool success) {
    BridgeReply reply;
    reply.set("apiVersion", 1);
    reply.set("id", request_id_value(request.id));
    reply.set("success", success);
    return reply;
}

BridgeReply BridgeCommands::failure_reply(const BridgeRequest& request, const char* error_code,
                                          std::string message) {
    BridgeReply reply = reply_base(request, false);
    reply.set("errorCode", error_code);
    reply.set("message", std::move(message));
    return reply;
}

}  // namespace korvu::bridge
