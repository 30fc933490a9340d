#pragma once

namespace korvu::shell {

// Runs tray mode with the process's arguments and answers the exit status.
// `instance_listener` is the socket on which the instance takes the requests of
// later starts (serve_show_requests), or -1 when there is none.
using TrayRunner = int (*)(int argc, char** argv, int instance_listener);

// The process entry: prepares the standard streams, writes the start-up line,
// chooses the mode from the first argument and runs it: the native-messaging
// host here, tray mode through `run_tray`, unless tray mode already runs for
// this user on this display: then the running instance is asked to show its
// window instead. Answers the exit status.
int run(int argc, char** argv, TrayRunner run_tray);

}  // namespace korvu::shell
