#pragma once

#include "bridge/records/ws_request.hpp"
#include "core/app/app_handle.hpp"

namespace korvu::bridge {

// Runs the command of one request read from the native-messaging channel and
// writes its one reply frame with send_native_message. Writes nothing else.
void handle_native_message(const AppHandle& app, WsRequest request);

}  // namespace korvu::bridge
