/*
 * Builds SaveLock from a process-wide timed mutex and a flock on a lock file beside the data file.
 * Both waits share one deadline. Once both locks are held, temporaries left by dead writers are
 * cleared.
 */
#include "core/storage/save_lock.hpp"

#include <chrono>
#include <string>

#include "core/settings/settings.hpp"
#include "core/storage/atomic_file.hpp"

namespace korvu::storage {

// For example data_store.json becomes data_store.json.lock: += extends the file name instead of
// adding a path component.
std::filesystem::path SaveLock::lock_path(const std::filesystem::path& data_file) {
    std::filesystem::path path = data_file;
    path += ".lock";
    return path;
}

Result<SaveLock> SaveLock::acquire(std::timed_mutex& process_mutex,
                                   const std::filesystem::path& data_file) {
    const auto wait = settings::save_lock_timeout();
    // One deadline covers both waits, so time spent on the mutex shortens the flock wait.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const auto held = [&] {
        return failure(std::string("Failed to save ") + data_file.filename().string() +
                       ": the save lock " + lock_path(data_file).string() +
                       " is held by another save (waited " + std::to_string(wait.count()) +
                       " ms, " + settings::kSaveLockTimeoutSetting + ")");
    };
    std::unique_lock guard(process_mutex, deadline);
    // On timeout the unlocked guard is dropped here and nothing is held.
    if (!guard.owns_lock()) return held();
    auto file_lock = FileLock::acquire_until(lock_path(data_file), deadline);
    if (!file_lock) return failure(file_lock.error());
    if (!*file_lock) return held();
    // This is only done with both locks held, since a running writer's temporary would otherwise
    // be removed.
    remove_leftover_temporaries(data_file);
    return SaveLock(std::move(guard), std::move(**file_lock));
}

}  // namespace korvu::storage
