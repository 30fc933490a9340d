#include "core/storage/save_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/os_error.hpp"

namespace korvu::storage {

std::filesystem::path SaveLock::lock_path(const std::filesystem::path& data_file) {
    std::filesystem::path path = data_file;
    path += ".lock";
    return path;
}

Result<SaveLock> SaveLock::acquire(std::mutex& process_mutex,
                                   const std::filesystem::path& data_file) {
    std::unique_lock guard(process_mutex);
    const auto path = lock_path(data_file);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return failure(last_os_error_text());
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        std::string message = last_os_error_text();
        ::close(fd);
        return failure(std::move(message));
    }
    return SaveLock(std::move(guard), fd);
}

SaveLock::SaveLock(SaveLock&& other) noexcept : guard_(std::move(other.guard_)), fd_(other.fd_) {
    other.fd_ = -1;
}

SaveLock::~SaveLock() {
    // Closing the descriptor releases the advisory lock; the mutex goes after it.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace korvu::storage
