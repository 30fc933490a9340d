#pragma once

#include <filesystem>

#include "core/common/result.hpp"

namespace korvu::storage {

// Creates `folder` and any missing parent folders (mode 0777 less the umask).
// A folder that already exists is success; anything else in its place fails
// with the system's error text of the failed mkdir ("File exists (os error 17)").
Status create_folder_all(const std::filesystem::path& folder);

}  // namespace korvu::storage
