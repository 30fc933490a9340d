#pragma once

namespace korvu::shell {

// What start-up builds once per process before the mode is chosen. The desktop
// application's context (window settings, icon, embedded assets) is built by
// the desktop library once tray mode is chosen; native-messaging mode needs
// nothing of it.
struct StartupContext {};

// Builds the start-up context. Runs on the large-stack start-up thread.
StartupContext build_startup_context();

}  // namespace korvu::shell
