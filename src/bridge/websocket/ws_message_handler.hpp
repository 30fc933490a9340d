#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvu::bridge {

// Answers the text of one WebSocket text message with the text of the reply.
// May block (a print takes seconds): the server runs it on a command thread.
using WsMessageHandler = std::function<std::string(std::string_view text)>;

// Answers at once, on the I/O thread, a message whose answer needs no waiting
// (no process, file or network); nothing for any other message, which then
// goes to the WsMessageHandler.
using WsQuickHandler = std::function<std::optional<std::string>(std::string_view text)>;

}  // namespace korvu::bridge
