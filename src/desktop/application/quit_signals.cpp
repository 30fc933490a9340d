#include "desktop/application/quit_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "core/common/diagnostics.hpp"

namespace korvu::desktop {
namespace {

// The writing end of the pipe; written by the signal handler only.
volatile sig_atomic_t signal_pipe_input = -1;

void on_termination_signal(int signal_number) {
    const int saved = errno;
    const char byte = static_cast<char>(signal_number);
    // A full pipe already holds a request to quit.
    (void)::write(signal_pipe_input, &byte, 1);
    errno = saved;
}

}  // namespace

void quit_on_termination_signals(std::function<void()> quit, QObject* owner) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        log_error_line(std::string("Failed to watch for SIGTERM and SIGINT: ") +
                       std::strerror(errno));
        return;
    }
    signal_pipe_input = ends[1];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [read_end = ends[0], quit = std::move(quit)] {
                         char bytes[16];
                         while (::read(read_end, bytes, sizeof bytes) > 0) {
                         }
                         // A second signal while the program ends ends it at once.
                         ::signal(SIGTERM, SIG_DFL);
                         ::signal(SIGINT, SIG_DFL);
                         quit();
                     });
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : {SIGTERM, SIGINT}) ::sigaction(signal_number, &action, nullptr);
}

}  // namespace korvu::desktop
