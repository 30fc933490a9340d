#include "shell/startup/standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "core/common/fatal.hpp"

namespace korvu::shell {

void ignore_broken_pipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

void reopen_closed_standard_streams() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken, which is `fd` when the ones below it are open.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened == -1) fatal("failed to open /dev/null for a closed standard stream");
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace korvu::shell
