#include "bridge/registration/file_writes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/os_error.hpp"
#include "core/common/utf8.hpp"

namespace korvu::registration {

Status write_whole_file(const std::filesystem::path& file, std::string_view text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return failure(last_os_error_text());
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return failure(os_error_text(error));
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (::close(fd) != 0 && errno != EINTR) return failure(last_os_error_text());
    return {};
}

std::string display_path(const std::filesystem::path& path) {
    return utf8_lossy(path.native());
}

}  // namespace korvu::registration
