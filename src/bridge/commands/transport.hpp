#pragma once

namespace korvu::bridge {

// The channel a request came in on. The commands answer alike on both, apart
// from the ping's transport name, the reply to an unknown command, the
// WebSocket's diagnostic lines and where a configuration is validated.
enum class Transport {
    WebSocket,
    NativeMessaging,
};

}  // namespace korvu::bridge
