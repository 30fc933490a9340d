#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace korvu::bridge {

// Answers the text of one WebSocket text message with the text of the reply.
using WsMessageHandler = std::function<std::string(std::string_view text)>;

}  // namespace korvu::bridge
