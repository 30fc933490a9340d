#pragma once

#include <filesystem>

#include "core/common/result.hpp"

namespace korvu::converter_setup {

// An exclusive advisory lock (flock) on a lock file, held until the object goes
// away. Setup runs in this or another process take it before they look at or
// write the converter, so one run's download never mixes with another's; a
// second run waits and then finds the first one's copy installed.
class InstallLock {
  public:
    // Creates the lock file when missing and waits for the lock. Fails with
    // "Failed to lock {path}: {e}".
    static Result<InstallLock> acquire(const std::filesystem::path& path);

    InstallLock(InstallLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    InstallLock& operator=(InstallLock&&) = delete;
    InstallLock(const InstallLock&) = delete;
    ~InstallLock();

  private:
    explicit InstallLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace korvu::converter_setup
