#include "bridge/commands/native_message_handler.hpp"

#include <variant>

#include "bridge/commands/command_handler.hpp"
#include "bridge/native_messaging/native_message_writer.hpp"

namespace korvu::bridge {

void handle_native_message(const AppHandle& app, WsRequest request) {
    CommandReply reply = CommandHandler(app, Transport::NativeMessaging).run(std::move(request));
    // Native messaging answers every command with a full reply object.
    send_native_message(std::get<BridgeReply>(reply).value());
}

}  // namespace korvu::bridge
