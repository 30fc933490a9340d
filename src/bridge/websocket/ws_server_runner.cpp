#include "bridge/websocket/ws_server_runner.hpp"

#include "bridge/websocket/ws_diagnostics.hpp"
#include "bridge/websocket/ws_server.hpp"

namespace korvu::bridge {

void run_ws_server(const boost::asio::ip::tcp::endpoint& endpoint, WsMessageHandler handler) {
    WsServer server(endpoint, std::move(handler));
    if (Status bound = server.bind(); !bound) {
        ws_log_error_line("❌ FATAL: WebSocket server failed to bind to " + endpoint_text(endpoint) +
                          ": " + bound.error());
        return;
    }
    ws_log_line("🚀 WebSocket server successfully listening on ws://" + server.address_text());
    server.run();
}

}  // namespace korvu::bridge
