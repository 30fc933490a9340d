/*
 * Opens the lock file, creating it when missing, and blocks in flock until the exclusive lock is
 * granted, retrying when a signal interrupts the wait. Moving an InstallLock leaves -1 behind, so
 * only one destructor closes the descriptor.
 */
#include "shell/converter_setup/install_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/os_error.hpp"

namespace korvu::converter_setup {

Result<InstallLock> InstallLock::acquire(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return failure("Failed to lock " + path.string() + ": " + last_os_error_text());
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // errno is captured into the message before close(), which could overwrite it.
        const std::string error = last_os_error_text();
        ::close(fd);
        return failure("Failed to lock " + path.string() + ": " + error);
    }
    return InstallLock(fd);
}

InstallLock::~InstallLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

}  // namespace korvu::converter_setup
