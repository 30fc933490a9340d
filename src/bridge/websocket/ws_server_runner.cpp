/*
 * Builds a WsServer, binds it and logs the listening address, then blocks in run(). When binding
 * fails, it logs the endpoint that was asked for and returns.
 */
#include "bridge/websocket/ws_server_runner.hpp"

#include "bridge/websocket/ws_server.hpp"
#include "core/common/diagnostics.hpp"

namespace korvu::bridge {

void run_ws_server(const boost::asio::ip::tcp::endpoint& endpoint, WsMessageHandler handler,
                   WsServerOptions options) {
    WsServer server(endpoint, std::move(handler), std::move(options));
    if (Status bound = server.bind(); !bound) {
        log_error_line("❌ FATAL: WebSocket server failed to bind to " + endpoint_text(endpoint) +
                       ": " + bound.error());
        return;
    }
    // address_text() reports the bound address, so a request for port 0 logs the port actually
    // chosen.
    log_line("🚀 WebSocket server successfully listening on ws://" + server.address_text());
    server.run();
}

}  // namespace korvu::bridge
