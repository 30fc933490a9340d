#include "core/storage/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "core/common/os_error.hpp"
#include "core/storage/atomic_file.hpp"

namespace korvu::storage {
namespace {

// Opens the lock file, creating it owner-only when it is missing. A lock file
// that is already there keeps its modes: it may not be ours to change.
Result<FileDescriptor> open_lock_file(const std::filesystem::path& lock_file) {
    for (;;) {
        FileDescriptor created(
            ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnlyMode));
        if (created.is_open()) {
            // Exactly 0600 also under a umask that takes the owner's bits away.
            if (::fchmod(created.get(), kOwnerOnlyMode) != 0) return failure(last_os_error_text());
            return created;
        }
        if (errno != EEXIST) return failure(last_os_error_text());
        FileDescriptor existing(::open(lock_file.c_str(), O_RDWR | O_CLOEXEC));
        if (existing.is_open()) return existing;
        // Removed between the two calls: create it again.
        if (errno != ENOENT) return failure(last_os_error_text());
    }
}

// Pauses between two tries of a lock that is held: short at first, so that a
// lock held for a moment is taken soon after, then longer.
constexpr std::chrono::milliseconds kFirstRetryPause{1};
constexpr std::chrono::milliseconds kLongestRetryPause{20};

}  // namespace

Result<FileLock> FileLock::acquire(const std::filesystem::path& lock_file) {
    auto fd = open_lock_file(lock_file);
    if (!fd) return failure(fd.error());
    while (::flock(fd->get(), LOCK_EX) != 0) {
        if (errno != EINTR) return failure(last_os_error_text());
    }
    return FileLock(std::move(*fd));
}

Result<std::optional<FileLock>> FileLock::acquire_until(
    const std::filesystem::path& lock_file, std::chrono::steady_clock::time_point deadline) {
    auto fd = open_lock_file(lock_file);
    if (!fd) return failure(fd.error());
    std::chrono::milliseconds pause = kFirstRetryPause;
    for (;;) {
        if (::flock(fd->get(), LOCK_EX | LOCK_NB) == 0) {
            return std::optional<FileLock>(FileLock(std::move(*fd)));
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return failure(last_os_error_text());
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return std::optional<FileLock>();
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestRetryPause);
    }
}

}  // namespace korvu::storage
