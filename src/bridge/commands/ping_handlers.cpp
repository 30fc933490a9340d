#include "bridge/commands/command_handler.hpp"

namespace korvu::bridge {

BridgeReply CommandHandler::ping(const WsRequest& request) const {
    BridgeReply reply = reply_base(request, true);
    reply.set("type", "KORVU_READY");
    reply.set("transport", transport_ == Transport::WebSocket ? "webSocket" : "nativeMessaging");
    return reply;
}

}  // namespace korvu::bridge
