#pragma once

#include <string_view>

#include <boost/asio/ip/tcp.hpp>

#include "bridge/websocket/ws_message_handler.hpp"
#include "bridge/websocket/ws_server.hpp"
#include "core/app/app_handle.hpp"

namespace korvu::bridge {

// The bridge's WebSocket address in the running application, 127.0.0.1:48922.
boost::asio::ip::tcp::endpoint bridge_ws_endpoint();

// Runs the bridge's WebSocket server on `endpoint` on the calling thread,
// answering every text message with answer_bridge_message. Returns only when
// the bind fails, after writing the FATAL line to standard error; otherwise it
// serves for the life of the process.
void run_bridge_ws_server(const AppHandle& app,
                          const boost::asio::ip::tcp::endpoint& endpoint = bridge_ws_endpoint(),
                          WsServerOptions options = {});

// The bridge's answer to the text of one WebSocket text message; writes its
// diagnostic lines to standard output. The text is read once. What waits on
// nothing (text that is no request, KORVU_PING, an unknown command) is answered
// at once, with its lines. A command that waits on files or lpstat comes back
// as a job for a command thread, which writes its lines and runs it; a print
// with its html as such a job that hands the print on to a print thread. Text
// over 64 KiB is not read here: it comes back as a job for a command thread
// that reads and answers it.
WsAnswer answer_bridge_message(const AppHandle& app, std::string_view text);

}  // namespace korvu::bridge
