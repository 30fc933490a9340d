/*
 * Closes owned descriptors and writes whole buffers, retrying interrupted writes and continuing
 * after short ones.
 */
#include "core/common/file_descriptor.hpp"

#include <unistd.h>

#include <cerrno>

#include "core/common/os_error.hpp"

namespace korvu {

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

Status FileDescriptor::close() {
    // Released first, so the wrapper owns nothing afterwards even when close fails.
    const int fd = release();
    // Linux releases the descriptor even when close() is interrupted.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return failure(last_os_error_text());
    return {};
}

Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return failure(last_os_error_text());
        }
        // Without this a write that keeps returning 0 would loop forever.
        if (written == 0) return failure("failed to write whole buffer");
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

}  // namespace korvu
