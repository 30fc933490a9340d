#pragma once

#include <boost/asio/ip/tcp.hpp>

#include "bridge/websocket/ws_message_handler.hpp"
#include "bridge/websocket/ws_server.hpp"

namespace korvu::bridge {

// Binds the WebSocket server on `endpoint` and serves connections with
// `handler` for the life of the process. Returns only when the bind fails,
// after writing the FATAL line to standard error.
void run_ws_server(const boost::asio::ip::tcp::endpoint& endpoint, WsMessageHandler handler,
                   WsServerOptions options = {});

}  // namespace korvu::bridge
