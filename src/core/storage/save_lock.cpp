#include "core/storage/save_lock.hpp"

namespace korvu::storage {

std::filesystem::path SaveLock::lock_path(const std::filesystem::path& data_file) {
    std::filesystem::path path = data_file;
    path += ".lock";
    return path;
}

Result<SaveLock> SaveLock::acquire(std::mutex& process_mutex,
                                   const std::filesystem::path& data_file) {
    std::unique_lock guard(process_mutex);
    auto file_lock = FileLock::acquire(lock_path(data_file));
    if (!file_lock) return failure(file_lock.error());
    return SaveLock(std::move(guard), std::move(*file_lock));
}

}  // namespace korvu::storage
