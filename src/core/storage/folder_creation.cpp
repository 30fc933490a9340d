#include "core/storage/folder_creation.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "core/common/os_error.hpp"

namespace korvu::storage {
namespace {

// Never group- or world-writable, whatever the umask: another user who could
// write in these folders could replace the stores' owner-only files or the
// converter the program runs. A tighter umask still applies.
constexpr mode_t kFolderMode = 0755;

bool is_folder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Status create_folder_all(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    if (::mkdir(folder.c_str(), kFolderMode) == 0) return {};
    int error = errno;
    if (error != ENOENT) {
        if (is_folder(folder)) return {};
        return failure(os_error_text(error));
    }
    const auto parent = folder.parent_path();
    if (parent.empty() || parent == folder) return failure(os_error_text(error));
    if (auto made = create_folder_all(parent); !made) return made;
    if (::mkdir(folder.c_str(), kFolderMode) == 0) return {};
    error = errno;
    if (is_folder(folder)) return {};
    return failure(os_error_text(error));
}

}  // namespace korvu::storage
