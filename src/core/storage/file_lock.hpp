#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "core/common/file_descriptor.hpp"
#include "core/common/result.hpp"

namespace korvu::storage {

// An exclusive advisory lock (flock) on a lock file, held until the object goes
// away; it keeps other processes (and other holders in this one) out. The lock
// file is created owner-only (0600) when missing, and an existing one keeps its
// modes; it is never removed: removing it would let two holders lock different
// files.
class FileLock {
  public:
    // Waits for the lock. Fails with the system's error text when the lock file
    // cannot be opened or locked.
    static Result<FileLock> acquire(const std::filesystem::path& lock_file);
    // Tries for the lock until `deadline` (at least once): nothing when another
    // holder still has it then. The holder is asked again every few
    // milliseconds, so a waiter occupies no kernel queue it could be stuck in.
    static Result<std::optional<FileLock>> acquire_until(
        const std::filesystem::path& lock_file, std::chrono::steady_clock::time_point deadline);

  private:
    explicit FileLock(FileDescriptor fd) : fd_(std::move(fd)) {}

    FileDescriptor fd_;  // closing it releases the lock
};

}  // namespace korvu::storage
