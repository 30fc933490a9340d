#pragma once

namespace korvu::shell {

// Runs tray mode with the process's arguments and answers the exit status.
using TrayRunner = int (*)(int argc, char** argv);

// The process entry: prepares the standard streams, writes the start-up line,
// chooses the mode from the first argument and runs it: the native-messaging
// host here, tray mode through `run_tray`. Answers the exit status.
int run(int argc, char** argv, TrayRunner run_tray);

}  // namespace korvu::shell
