#include "core/printing/print_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/common/file_descriptor.hpp"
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
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             S_IRUSR | S_IWUSR));
    if (!fd.is_open()) return failure(last_os_error_text());
    if (auto written = write_all(fd.get(), contents); !written) return written;
    return fd.close();
}

void remove_print_files(const PrintFiles& files) {
    std::error_code ignored;
    std::filesystem::remove(files.html, ignored);
    std::filesystem::remove(files.pdf, ignored);
}

}  // namespace korvu
