#pragma once

#include <string>
#include <string_view>

#include "core/app/app_handle.hpp"

namespace korvu::bridge {

// Answers the text of one WebSocket text message with the reply text to send
// back. Writes its diagnostic lines to standard output.
std::string handle_ws_request(const AppHandle& app, std::string_view text);

}  // namespace korvu::bridge
