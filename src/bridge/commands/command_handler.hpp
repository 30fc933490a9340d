#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "bridge/commands/transport.hpp"
#include "bridge/records/bridge_reply.hpp"
#include "bridge/records/ws_request.hpp"
#include "bridge/records/ws_response.hpp"
#include "core/app/app_handle.hpp"

namespace korvu::bridge {

// A command's answer: a reply object, or the WebSocket's short record for a
// command it does not know.
using CommandReply = std::variant<BridgeReply, WsResponse>;

// Runs one bridge command for one transport. Every request gets exactly one
// reply; no failure escapes as anything but a reply.
class CommandHandler {
  public:
    CommandHandler(const AppHandle& app, Transport transport) : app_(app), transport_(transport) {}

    CommandReply run(WsRequest request) const;

    // Whether `command` is answered without waiting on anything (no process,
    // file or network): KORVU_PING, and names no command has.
    static bool answers_at_once(std::string_view command);

  private:
    // Health (ping_handlers.cpp).
    BridgeReply ping(const WsRequest& request) const;
    // Printer listings (printer_list_handlers.cpp).
    BridgeReply get_printers(const WsRequest& request) const;
    BridgeReply get_all_printer_configs(const WsRequest& request) const;
    // One printer's configuration (printer_config_handlers.cpp).
    BridgeReply get_printer_config(const WsRequest& request) const;
    BridgeReply save_printer_config(WsRequest request) const;
    // Printing (printing_handlers.cpp).
    BridgeReply print_html(WsRequest request) const;

    // The members every reply holds: apiVersion, id and success.
    static BridgeReply reply_base(const WsRequest& request, bool success);
    // A failure reply with its errorCode and message.
    static BridgeReply failure_reply(const WsRequest& request, const char* error_code,
                                     std::string message);

    const AppHandle& app_;
    Transport transport_;
};

}  // namespace korvu::bridge
