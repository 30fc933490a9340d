#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/records/bridge_reply.hpp"
#include "bridge/records/bridge_request.hpp"
#include "bridge/records/ws_response.hpp"
#include "core/app/app_handle.hpp"

namespace korvu::bridge {

// The channel a request came in on. The commands answer alike on both, apart
// from the ping's transport name, the reply to an unknown command, the
// WebSocket's diagnostic lines and where a configuration is validated.
enum class Transport {
    WebSocket,
    NativeMessaging,
};

// What a command waits on before it answers. The WebSocket server answers what
// waits on nothing on its I/O thread, a command that reads the configuration
// file or runs lpstat on a command thread, a print on a print thread and a save
// on a save thread.
enum class Waits {
    Nothing,
    FilesOrLpstat,
    Printing,  // the converter and lp, as long as a print takes
    SaveLock,  // lpstat, files and the save lock (up to KORVU_SAVE_LOCK_TIMEOUT_MS)
};

// A command's answer: a reply object, or the WebSocket's short record for a
// command it does not know.
using CommandReply = std::variant<BridgeReply, WsResponse>;

// The six bridge commands of one transport, as rows of a table. Every request
// gets exactly one reply; no failure escapes as anything but a reply. A
// handler runs on the calling thread and may block on files and processes as
// its row says.
class BridgeCommands {
  public:
    // A handler may take the request's html and printers.
    using Handler = BridgeReply (BridgeCommands::*)(BridgeRequest& request) const;
    // One command: its name, what it waits on, and its handler.
    struct Row {
        std::string_view name;
        Waits waits;
        Handler handler;
    };

    BridgeCommands(const AppHandle& app, Transport transport) : app_(app), transport_(transport) {}

    // The row of the command called `name`, compared byte for byte; null for a
    // name no command has.
    static const Row* find(std::string_view name);

    // Runs the command of `row` (found for request.command), or answers that
    // the command is unknown when `row` is null.
    CommandReply run(const Row* row, BridgeRequest request) const;

  private:
    static const std::array<Row, 6> kCommands;

    // Health (ping_handlers.cpp).
    BridgeReply ping(BridgeRequest& request) const;
    // Printer listings (printer_list_handlers.cpp).
    BridgeReply get_printers(BridgeRequest& request) const;
    BridgeReply get_all_printer_configs(BridgeRequest& request) const;
    // One printer's configuration (printer_config_handlers.cpp).
    BridgeReply get_printer_config(BridgeRequest& request) const;
    BridgeReply save_printer_config(BridgeRequest& request) const;
    // Printing (printing_handlers.cpp).
    BridgeReply print_html(BridgeRequest& request) const;

    // The members every reply holds: apiVersion, id and success.
    static BridgeReply reply_base(const BridgeRequest& request, bool success);
    // A failure reply with its errorCode and message.
    static BridgeReply failure_reply(const BridgeRequest& request, const char* error_code,
                                     std::string message);

    const AppHandle& app_;
    Transport transport_;
};

}  // namespace korvu::bridge
