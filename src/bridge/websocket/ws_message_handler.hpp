#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korvu::bridge {

// A job that produces a reply and may take long (a print waits on its
// converter and lp): the server runs it on its print threads.
using WsSlowReply = std::function<std::string()>;

// What a WsMessageHandler makes of a message: the reply text, or the job that
// produces it.
using WsAnswer = std::variant<std::string, WsSlowReply>;

// Answers the text of one WebSocket text message. May block on files or
// processes (a printer listing): the server runs it on a command thread. A job
// it returns must not keep `text`.
using WsMessageHandler = std::function<WsAnswer(std::string_view text)>;

// Answers at once, on the I/O thread, a message whose answer needs no waiting
// (no process, file or network); nothing for any other message, which then
// goes to the WsMessageHandler.
using WsQuickHandler = std::function<std::optional<std::string>(std::string_view text)>;

}  // namespace korvu::bridge
