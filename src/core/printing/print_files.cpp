#include "core/printing/print_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/common/os_error.hpp"
#include "core/platform/platform_paths.hpp"
#include "core/printing/uuid_v4.hpp"

namespace korvu {

PrintFiles print_files_in(const std::filesystem::path& folder, std::string_view uuid) {
    const std::string stem = "print_" + std::string(uuid);
    return {folder / (stem + ".html"), folder / (stem + ".pdf")};
}

Result<PrintFiles> make_print_files() {
    auto uuid = random_uuid_v4();
    if (!uuid) return failure(uuid.error());
    return print_files_in(platform::temp_folder(), *uuid);
}

Status create_private_file(const std::filesystem::path& path, std::string_view contents) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) return failure(last_os_error_text());
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            const std::string text = last_os_error_text();
            ::close(fd);
            return failure(text);
        }
        contents.remove_prefix(static_cast<size_t>(written));
    }
    if (::close(fd) != 0 && errno != EINTR) return failure(last_os_error_text());
    return {};
}

void remove_print_files(const PrintFiles& files) {
    std::error_code ignored;
    std::filesystem::remove(files.html, ignored);
    std::filesystem::remove(files.pdf, ignored);
}

}  // namespace korvu
