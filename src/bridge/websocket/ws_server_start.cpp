/*
 * Starts the bridge's WebSocket server, answering text messages through the bridge's request
 * handlers plus a quick handler for what needs no waiting, on a given or the configured endpoint.
 */
#include "bridge/websocket/ws_server_start.hpp"

#include <boost/asio/ip/address_v4.hpp>

#include "bridge/commands/ws_request_handler.hpp"
#include "bridge/websocket/ws_limits.hpp"
#include "bridge/websocket/ws_server_runner.hpp"

namespace korvu::bridge {

void run_bridge_ws_server(const AppHandle& app, const boost::asio::ip::tcp::endpoint& endpoint,
                          WsServerOptions options) {
    // Overwrites any quick_handler the caller set; each lambda keeps its own copy of app.
    options.quick_handler = [app](std::string_view text) {
        return answer_ws_request_at_once(app, text);
    };
    run_ws_server(
        endpoint, [app](std::string_view text) { return answer_ws_request(app, text); },
        std::move(options));
}

void start_ws_server(const AppHandle& app) {
    run_bridge_ws_server(app, {boost::asio::ip::make_address_v4(WS_SERVER_HOST), WS_SERVER_PORT});
}

void ws_server_thread(AppHandle app) {
    start_ws_server(app);
}

}  // namespace korvu::bridge
