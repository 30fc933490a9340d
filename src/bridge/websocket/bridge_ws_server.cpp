#include "bridge/websocket/bridge_ws_server.hpp"

#include <string>
#include <utility>
#include <variant>

#include <boost/asio/ip/address_v4.hpp>

#include "bridge/commands/bridge_commands.hpp"
#include "bridge/records/bridge_request.hpp"
#include "bridge/websocket/ws_limits.hpp"
#include "core/common/debug_text.hpp"
#include "core/common/diagnostics.hpp"

namespace korvu::bridge {
namespace {

using Row = BridgeCommands::Row;

constexpr std::string_view kInvalidJsonReply =
    R"({"message":"Invalid JSON structure","success":false})";

void log_received(const BridgeRequest& request) {
    log_line("📩 Received command: " + printable_clipped(request.command, kWsLoggedValueMaxChars));
}

// Runs the command of `row` on the calling thread: its reply text.
std::string run_command(const AppHandle& app, const Row* row, BridgeRequest request) {
    CommandReply reply = BridgeCommands(app, Transport::WebSocket).run(row, std::move(request));
    if (const auto* short_reply = std::get_if<WsResponse>(&reply)) {
        return ws_response_to_json(*short_reply);
    }
    return std::get<BridgeReply>(reply).to_json_text();
}

// On a command thread: writes the request's line, then hands a print with its
// html on to a print thread and runs any other command here.
WsAnswer run_waiting_command(const AppHandle& app, const Row* row, BridgeRequest request) {
    log_received(request);
    if (row->waits != Waits::Printing || !request.html) {
        return run_command(app, row, std::move(request));
    }
    return WsJob{WsPool::Prints, [app, row, request = std::move(request)]() mutable -> WsAnswer {
                     return run_command(app, row, std::move(request));
                 }};
}

// Reads `text` and answers it: at once what waits on nothing, the rest with
// the job for a command thread that goes on with it.
WsAnswer answer_text(const AppHandle& app, std::string_view text) {
    auto request = parse_bridge_request(text);
    if (!request) {
        // The reader's message may quote a value of the request at any length.
        log_line("❌ Failed to parse WebSocket message: " +
                 printable_clipped(request.error(), kWsLoggedValueMaxChars));
        return std::string(kInvalidJsonReply);
    }
    const Row* row = BridgeCommands::find(request->command);
    if (row == nullptr || row->waits == Waits::Nothing) {
        log_received(*request);
        return run_command(app, row, std::move(*request));
    }
    return WsJob{WsPool::Commands, [app, row, request = std::move(*request)]() mutable {
                     return run_waiting_command(app, row, std::move(request));
                 }};
}

}  // namespace

boost::asio::ip::tcp::endpoint bridge_ws_endpoint() {
    return {boost::asio::ip::make_address_v4(WS_SERVER_HOST), WS_SERVER_PORT};
}

void run_bridge_ws_server(const AppHandle& app, const boost::asio::ip::tcp::endpoint& endpoint,
                          WsServerOptions options) {
    WsServer server(
        endpoint, [app](std::string_view text) { return answer_bridge_message(app, text); },
        std::move(options));
    if (Status bound = server.bind(); !bound) {
        log_error_line("❌ FATAL: WebSocket server failed to bind to " + endpoint_text(endpoint) +
                       ": " + bound.error());
        return;
    }
    log_line("🚀 WebSocket server successfully listening on ws://" + server.address_text());
    server.run();
}

WsAnswer answer_bridge_message(const AppHandle& app, std::string_view text) {
    if (text.size() <= kWsReadAtOnceMaxBytes) return answer_text(app, text);
    // The server keeps the text until the reply is produced; a command that
    // waits then runs on the same command thread.
    return WsJob{WsPool::Commands, [app, text] { return answer_text(app, text); }};
}

}  // namespace korvu::bridge
