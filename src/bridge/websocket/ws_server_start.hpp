#pragma once

#include <boost/asio/ip/tcp.hpp>

#include "bridge/websocket/ws_server.hpp"
#include "core/app/app_handle.hpp"

namespace korvu::bridge {

// Runs the bridge's WebSocket server on 127.0.0.1:48922, answering every text
// message through handle_ws_request. Returns only when the bind fails (the
// FATAL line is on standard error then); otherwise it serves for the life of
// the process.
void start_ws_server(const AppHandle& app);

// Runs the bridge's WebSocket server on `endpoint` as start_ws_server does:
// commands through answer_ws_request on command threads and the prints it
// hands back on print threads, what needs no waiting through
// answer_ws_request_at_once.
void run_bridge_ws_server(const AppHandle& app, const boost::asio::ip::tcp::endpoint& endpoint,
                          WsServerOptions options = {});

// Body of the detached thread that runs the WebSocket server in tray mode.
void ws_server_thread(AppHandle app);

}  // namespace korvu::bridge
