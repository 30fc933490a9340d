/*
 * Answers the ping with a successful KORVU_READY reply that names the transport it arrived on.
 */
#include "bridge/commands/bridge_commands.hpp"

namespace korvu::bridge {

BridgeReply BridgeCommands::ping(BridgeRequest& request) const {
    BridgeReply reply = reply_base(request, true);
    reply.set("type", "KORVU_READY");
    reply.set("transport", transport_ == Transport::WebSocket ? "webSocket" : "nativeMessaging");
    return reply;
}

}  // namespace korvu::bridge
