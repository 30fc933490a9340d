#pragma once

#include <filesystem>
#include <mutex>

#include "core/common/result.hpp"
#include "core/storage/file_lock.hpp"

namespace korvu::storage {

// Holds one data file for a read-modify-write: `process_mutex` keeps the
// process's own threads out, an exclusive advisory lock (flock) on the file
// "<data file>.lock" beside it keeps other processes out. Both are held until
// the object goes away. The lock file is created owner-only when missing and
// never removed (removing it would let two savers lock different files).
// Every writer of the data file holds it, so while it is held no temporary file
// of the data file (replace_file_atomically) is being written: any there was
// left by a writer that died half-way, and acquire removes it.
class SaveLock {
  public:
    // Waits for both locks at most settings::save_lock_timeout() in all (a
    // holder may be a process that is stopped or hangs), and then fails with
    // "Failed to save <file name>: the save lock <lock path> is held by another
    // save (waited <ms> ms, KORVU_SAVE_LOCK_TIMEOUT_MS)". The folder of
    // `data_file` must exist. Fails with the system's error text when the lock
    // file cannot be opened or locked.
    static Result<SaveLock> acquire(std::timed_mutex& process_mutex,
                                    const std::filesystem::path& data_file);

    static std::filesystem::path lock_path(const std::filesystem::path& data_file);

  private:
    SaveLock(std::unique_lock<std::timed_mutex> guard, FileLock file_lock)
        : guard_(std::move(guard)), file_lock_(std::move(file_lock)) {}

    // Declared first, released last: the file lock goes before the mutex.
    std::unique_lock<std::timed_mutex> guard_;
    FileLock file_lock_;
};

}  // namespace korvu::storage
