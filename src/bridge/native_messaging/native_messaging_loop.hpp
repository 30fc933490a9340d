#pragma once

#include "core/app/app_handle.hpp"

namespace korvu::bridge {

// Serves the native-messaging channel on the calling thread: reads one framed
// request after another from standard input and answers each through
// handle_native_message. Returns when the input ends or a read fails.
void native_messaging_loop(const AppHandle& app);

}  // namespace korvu::bridge
