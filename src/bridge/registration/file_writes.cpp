#include "bridge/registration/file_writes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/os_error.hpp"
#include "core/common/utf8.hpp"

namespace korvu::registration {
namespace {

bool is_folder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir for one level; 0 on success or when a folder is already there, else
// the errno of the failure.
int make_one_folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0777) == 0) return 0;
    const int error = errno;
    if (is_folder(folder)) return 0;
    return error;
}

// Makes `folder`, making a missing parent first when mkdir says one is missing.
int make_folder_all(const std::filesystem::path& folder) {
    if (folder.empty()) return 0;
    const int first = make_one_folder(folder);
    if (first != ENOENT) return first;
    const auto parent = folder.parent_path();
    if (parent.empty() || parent == folder) return first;
    if (const int error = make_folder_all(parent); error != 0) return error;
    return make_one_folder(folder);
}

}  // namespace

Status create_folder_all(const std::filesystem::path& folder) {
    if (const int error = make_folder_all(folder); error != 0) {
        return failure(os_error_text(error));
    }
    return {};
}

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
