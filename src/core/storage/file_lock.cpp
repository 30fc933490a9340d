#include "core/storage/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "core/common/os_error.hpp"

namespace korvu::storage {

Result<FileLock> FileLock::acquire(const std::filesystem::path& lock_file) {
    FileDescriptor fd(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.is_open()) return failure(last_os_error_text());
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return failure(last_os_error_text());
    }
    return FileLock(std::move(fd));
}

}  // namespace korvu::storage
