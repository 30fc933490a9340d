#include "bridge/websocket/ws_server_start.hpp"

#include <boost/asio/ip/address_v4.hpp>

#include "bridge/commands/ws_request_handler.hpp"
#include "bridge/websocket/ws_limits.hpp"
#include "bridge/websocket/ws_server_runner.hpp"

namespace korvu::bridge {

void start_ws_server(const AppHandle& app) {
    const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address_v4(WS_SERVER_HOST),
                                                  WS_SERVER_PORT);
    run_ws_server(endpoint, [app](std::string_view text) { return handle_ws_request(app, text); });
}

void ws_server_thread(AppHandle app) {
    start_ws_server(app);
}

}  // namespace korvu::bridge
