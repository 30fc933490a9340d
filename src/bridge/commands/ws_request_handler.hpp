#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bridge/websocket/ws_message_handler.hpp"
#include "core/app/app_handle.hpp"

namespace korvu::bridge {

// Answers the text of one WebSocket text message with the reply text to send
// back. Writes its diagnostic lines to standard output.
std::string handle_ws_request(const AppHandle& app, std::string_view text);

// handle_ws_request split where a print waits: the request is read and its
// lines written at once; a print (PRINT_HTML with its html) comes back as the
// job that runs it and returns its reply, every other request as its reply.
WsAnswer answer_ws_request(const AppHandle& app, std::string_view text);

// The reply and lines of handle_ws_request for a request answered without
// waiting on anything: text that is no request, KORVU_PING, an unknown
// command. Nothing, and no line written, for a command that may wait (a print,
// a printer listing, a configuration file) and for text over 64 KiB: those are
// left to handle_ws_request.
std::optional<std::string> answer_ws_request_at_once(const AppHandle& app, std::string_view text);

}  // namespace korvu::bridge
