/*
 * Small filesystem helpers for registration: a whole-file write done with raw POSIX calls, and a
 * conversion of paths to text for messages.
 */
#include "bridge/registration/file_writes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/file_descriptor.hpp"
#include "core/common/os_error.hpp"
#include "core/common/utf8.hpp"

namespace korvu::registration {

Status write_whole_file(const std::filesystem::path& file, std::string_view text) {
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.is_open()) return failure(last_os_error_text());
    if (auto written = write_all(fd.get(), text); !written) return written;
    // Closing is part of the result, because a write error may only show up at close.
    return fd.close();
}

std::string display_path(const std::filesystem::path& path) {
    return utf8_lossy(path.native());
}

}  // namespace korvu::registration
