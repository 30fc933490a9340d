#pragma once

#include "core/app/app_handle.hpp"

namespace korvu::bridge {

// Serves the native-messaging channel on the calling thread: reads one framed
// request after another from standard input, runs its command and writes its
// one reply frame with send_native_message; nothing else goes to standard
// output. Returns when the input ends or a read fails.
void native_messaging_loop(const AppHandle& app);

}  // namespace korvu::bridge
