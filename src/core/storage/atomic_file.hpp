#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "core/common/result.hpp"

namespace korvu::storage {

// The largest file read_whole_file reads: 64 MiB.
inline constexpr std::size_t kMaxWholeFileSize = std::size_t{64} << 20;

// The mode of every file replace_file_atomically writes: owner-only, since the
// stores hold the sign-in token and the printer settings.
inline constexpr mode_t kOwnerOnlyMode = 0600;

// Replaces the file at `target` with `content` so that a reader, or a process
// that dies half-way, only ever leaves the old or the new content behind: the
// content goes into a new file in the same folder, is flushed to disk, and is
// then renamed over `target`. The new file, temporary and final, is owner-only
// (kOwnerOnlyMode) whatever the umask, so a file that had wider modes becomes
// owner-only on its next write. The folder must exist.
// Content over kMaxWholeFileSize is refused before anything is written ("File
// too large"): read_whole_file could not read it back. Failures answer the
// system's error text of the failed call; the temporary file is removed and
// `target` is left as it was.
Status replace_file_atomically(const std::filesystem::path& target, std::string_view content);

// Removes the temporary files of `target` that replace_file_atomically left
// beside it when its writer died half-way (".<name>.<16 hex digits>.tmp",
// regular files only). Only for a caller that keeps every writer of `target`
// out (SaveLock): a writer running now would lose its file. Best effort: what
// cannot be listed or removed stays.
void remove_leftover_temporaries(const std::filesystem::path& target);

// Reads a whole regular file (symbolic links followed) as bytes. Answers the
// system's error text when it cannot be opened or read: a folder in its place
// ("Is a directory"), anything else that is not a regular file, such as a FIFO
// or a device ("Invalid argument"), no permission, or more than
// kMaxWholeFileSize bytes ("File too large").
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace korvu::storage
