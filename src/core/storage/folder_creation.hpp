#pragma once

#include <filesystem>

#include "core/common/result.hpp"

namespace korvu::storage {

// Creates `folder` and any missing parent folders, with mode 0755 less the
// umask: never writable by the group or others, even under umask 0. Folders
// that already exist keep their modes.
// A folder that already exists is success; anything else in its place fails
// with the system's error text of the failed mkdir ("File exists (os error 17)").
Status create_folder_all(const std::filesystem::path& folder);

}  // namespace korvu::storage
