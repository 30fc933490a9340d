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

std::string received_line(const BridgeRequest& request) {
    return "📩 Received command: " + printable_clipped(request.command, kWsLoggedValueMaxChars);
}

// Runs the command of `row` on the calling thread: its reply text.
std::string run_command(const AppHandle& app, const Row* row, BridgeRequest request) {
    CommandReply reply = BridgeCommands(app, Transport::WebSocket).run(row, std::move(request));
    if (const auto* short_reply = std::get_if<WsResponse>(&reply)) {
        return ws_response_to_json(*short_reply);
    }
    return std::get<BridgeReply>(reply).to_json_text();
}

// Reads `text` once and answers it: at once what waits on nothing, with its
// line to follow the reply; a save with a job for a save thread, which writes
// the request's line and runs it there (it may wait long for the save lock,
// and never holds a command thread meanwhile); anything else with a job for a
// command thread, which writes the request's line and runs the command there
// or hands a print with its html on to a print thread.
WsAnswer answer_text(const AppHandle& app, std::string_view text) {
    auto request = parse_bridge_request(text);
    if (!request) {
        // The reader's message may quote a value of the request at any length.
        return WsReply(std::string(kInvalidJsonReply),
                       "❌ Failed to parse WebSocket message: " +
                           printable_clipped(request.error(), kWsLoggedValueMaxChars));
    }
    const Row* row = BridgeCommands::find(request->command);
    if (row == nullptr || row->waits == Waits::Nothing) {
        std::string line = received_line(*request);
        return WsReply(run_command(app, row, std::move(*request)), std::move(line));
    }
    const WsPool pool = row->waits == Waits::SaveLock ? WsPool::Saves : WsPool::Commands;
    return WsJob{pool, [app, row, request = std::move(*request)]() mutable -> WsAnswer {
                     // Before the command, whose own lines follow it.
                     log_line(received_line(request));
                     if (row->waits != Waits::Printing || !request.html) {
                         return run_command(app, row, std::move(request));
                     }
                     return WsJob{WsPool::Prints,
                                  [app, row, request = std::move(request)]() mutable -> WsAnswer {
                                      return run_command(app, row, std::move(request));
                                  }};
                 }};
}

}  // namespace

boost::asio::ip::tcp::endpoint bridge_ws_endpoint() {
    return {boost::asio::ip::make_address_v4(WS_SERVER_HOST), WS_SERVER_PORT};
}

WsMessageHandler bridge_message_handler(const AppHandle& app) {
    return [app](std::string_view text) -> WsAnswer {
        if (text.size() <= kWsReadAtOnceMaxBytes) return answer_text(app, text);
        // The server keeps the text until the reply is produced. On the
        // command thread, a command that waits runs right there.
        return WsJob{WsPool::Commands, [app, text]() -> WsAnswer {
                         WsAnswer answer = answer_text(app, text);
                         auto* job = std::get_if<WsJob>(&answer);
                         if (job != nullptr && job->pool == WsPool::Commands) return job->run();
                         return answer;
                     }};
    };
}

void run_bridge_ws_server(const AppHandle& app, const boost::asio::ip::tcp::endpoint& endpoint,
                          WsServerOptions options, const ServeStateSink& on_state) {
    WsServer server(endpoint, bridge_message_handler(app), std::move(options));
    if (Status bound = server.bind(); !bound) {
        log_error_line("❌ FATAL: WebSocket server failed to bind to " + endpoint_text(endpoint) +
                       ": " + bound.error());
        if (on_state) on_state({.serving = false, .address = {}, .reason = bound.error()});
        return;
    }
    log_line("🚀 WebSocket server successfully listening on ws://" + server.address_text());
    if (on_state) on_state({.serving = true, .address = server.address_text(), .reason = {}});
    server.run();
}

}  // namespace korvu::bridge
