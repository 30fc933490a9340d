#pragma once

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
    // Takes the lock only when nobody holds it: answers nothing when another
    // holder has it. Fails as acquire() does.
    static Result<std::optional<FileLock>> try_acquire(const std::filesystem::path& lock_file);

  private:
    explicit FileLock(FileDescriptor fd) : fd_(std::move(fd)) {}

    FileDescriptor fd_;  // closing it releases the lock
};

}  // namespace korvu::storage
