#pragma once

#include "core/app/app_handle.hpp"

namespace korvu::bridge {

// Runs the bridge's WebSocket server on 127.0.0.1:48922, answering every text
// message through handle_ws_request. Returns only when the bind fails (the
// FATAL line is on standard error then); otherwise it serves for the life of
// the process.
void start_ws_server(const AppHandle& app);

// Body of the detached thread that runs the WebSocket server in tray mode.
void ws_server_thread(AppHandle app);

}  // namespace korvu::bridge
