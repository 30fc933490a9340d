/*
 * Runs one bridge command by comparing its name with each known command in turn and calling that
 * handler; PRINT_HTML and SAVE_PRINTER_CONFIG receive the request by move. reply_base and
 * failure_reply build the shared reply fields, and answers_at_once tells callers which names can
 * be answered without waiting.
 */
#include "bridge/commands/command_handler.hpp"

#include <string_view>

namespace korvu::bridge {
namespace {

constexpr std::string_view kUnknownCommand = "Unknown command";

}  // namespace

BridgeReply CommandHandler::reply_base(const WsRequest& request, bool success) {
    BridgeReply reply;
    reply.set("apiVersion", 1);
    reply.set("id", request_id_value(request.id));
    reply.set("success", success);
    return reply;
}

BridgeReply CommandHandler::failure_reply(const WsRequest& request, const char* error_code,
                                          std::string message) {
    BridgeReply reply = reply_base(request, false);
    reply.set("errorCode", error_code);
    reply.set("message", std::move(message));
    return reply;
}

bool CommandHandler::answers_at_once(std::string_view command) {
    // True for KORVU_PING and for any name outside the five other commands, because an unknown
    // name only needs the unknown-command reply; for example "FOO" gives true and "GET_PRINTERS"
    // gives false.
    return command == "KORVU_PING" ||
           (command != "GET_PRINTERS" && command != "PRINT_HTML" &&
            command != "GET_ALL_PRINTER_CONFIGS" && command != "GET_PRINTER_CONFIG" &&
            command != "SAVE_PRINTER_CONFIG");
}

CommandReply CommandHandler::run(WsRequest request) const {
    // Names are compared byte for byte, in this order; the first equal one wins.
    if (request.command == "KORVU_PING") return ping(request);
    if (request.command == "GET_PRINTERS") return get_printers(request);
    if (request.command == "PRINT_HTML") return print_html(std::move(request));
    if (request.command == "GET_ALL_PRINTER_CONFIGS") return get_all_printer_configs(request);
    if (request.command == "GET_PRINTER_CONFIG") return get_printer_config(request);
    if (request.command == "SAVE_PRINTER_CONFIG") return save_printer_config(std::move(request));

    // No name matched: the WebSocket gets the short record, and native messaging gets a failure
    // reply with UNKNOWN_COMMAND.
    if (transport_ == Transport::WebSocket) {
        return WsResponse{request.id, false, std::string(kUnknownCommand)};
    }
    return failure_reply(request, "UNKNOWN_COMMAND", std::string(kUnknownCommand));
}

}  // namespace korvu::bridge
