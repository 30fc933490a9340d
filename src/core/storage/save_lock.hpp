#pragma once

#include <filesystem>
#include <mutex>

#include "core/common/result.hpp"

namespace korvu::storage {

// Holds one data file for a read-modify-write: `process_mutex` keeps the
// process's own threads out, an exclusive advisory lock (flock) on the file
// "<data file>.lock" beside it keeps other processes out. Both are held until
// the object goes away. The lock file is created when missing and never removed
// (removing it would let two savers lock different files).
class SaveLock {
  public:
    // Waits for both locks. The folder of `data_file` must exist. Fails with the
    // system's error text when the lock file cannot be opened or locked.
    static Result<SaveLock> acquire(std::mutex& process_mutex,
                                    const std::filesystem::path& data_file);

    SaveLock(SaveLock&& other) noexcept;
    SaveLock& operator=(SaveLock&&) = delete;
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    ~SaveLock();

    static std::filesystem::path lock_path(const std::filesystem::path& data_file);

  private:
    SaveLock(std::unique_lock<std::mutex> guard, int fd) : guard_(std::move(guard)), fd_(fd) {}

    std::unique_lock<std::mutex> guard_;
    int fd_ = -1;
};

}  // namespace korvu::storage
