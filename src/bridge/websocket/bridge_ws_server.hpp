#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <string>

#include "bridge/websocket/ws_message_handler.hpp"
#include "bridge/websocket/ws_server.hpp"
#include "core/app/app_handle.hpp"

namespace korvu::bridge {

// The bridge's WebSocket address in the running application, 127.0.0.1:48922.
boost::asio::ip::tcp::endpoint bridge_ws_endpoint();

// The bridge's answers to WebSocket text messages, as a handler for a
// WsServer; the diagnostic lines go to standard output. A message is read
// once. What waits on nothing (text that is no request, KORVU_PING, an
// unknown command) is answered at once, its line coming with the reply for the
// server to write once the reply is sent. A command that waits
// on files or lpstat comes back as a job for a command thread, which writes its
// lines and runs it; a print with its html as such a job that hands the print
// on to a print thread. Text over 64 KiB is not read on the I/O thread: it
// comes back as a job for a command thread that reads and answers it.
WsMessageHandler bridge_message_handler(const AppHandle& app);

// Whether the server serves: listening on `address` ("127.0.0.1:48922"), or
// not serving because the bind failed for `reason` (the bind's error text).
struct ServeState {
    bool serving = false;
    std::string address;
    std::string reason;
};

// Told the server's ServeState once, on the server's own thread, right after
// the bind; whoever shows it passes it on to its own thread.
using ServeStateSink = std::function<void(const ServeState&)>;

// Runs the bridge's WebSocket server on `endpoint` on the calling thread,
// answering with bridge_message_handler. Returns only when the bind fails,
// after writing the FATAL line to standard error; otherwise it serves for the
// life of the process. `on_state`, when given, is told how the bind went.
void run_bridge_ws_server(const AppHandle& app,
                          const boost::asio::ip::tcp::endpoint& endpoint = bridge_ws_endpoint(),
                          WsServerOptions options = {}, const ServeStateSink& on_state = {});

}  // namespace korvu::bridge
