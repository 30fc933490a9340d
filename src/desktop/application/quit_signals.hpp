#pragma once

#include <functional>

class QObject;

namespace korvu::desktop {

// Turns SIGTERM and SIGINT (a session's logout, `kill`, Ctrl+C) into a call of
// `quit` on the main thread's event loop, as if Quit had been chosen. The
// signal handler only writes a byte to a pipe, which is all it may do safely;
// a notifier owned by `owner` reads it in the event loop. After the first
// signal both go back to their default action, so a second one ends a program
// whose ending hangs. Install it after the
// web engine has started, since the engine sets these signals back to their
// defaults when it starts. Main thread only; a failure to make the pipe is
// written to standard error and the signals keep their default action.
void quit_on_termination_signals(std::function<void()> quit, QObject* owner);

}  // namespace korvu::desktop
