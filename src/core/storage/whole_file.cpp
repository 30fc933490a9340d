/*
 * Writes text straight into the target file, truncating it first, with no temporary file and no
 * fsync.
 */
#include "core/storage/whole_file.hpp"

#include <fcntl.h>

#include "core/common/file_descriptor.hpp"
#include "core/common/os_error.hpp"

namespace korvu::storage {

Status write_whole_file(const std::filesystem::path& file, std::string_view text) {
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.is_open()) return failure(last_os_error_text());
    if (auto written = write_all(fd.get(), text); !written) return written;
    // The close result is returned too, because close can report a write error.
    return fd.close();
}

}  // namespace korvu::storage
