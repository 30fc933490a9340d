#pragma once

#include <filesystem>
#include <string_view>

#include "core/common/result.hpp"

namespace korvu::storage {

// Writes `text` as the whole content of `file`: created when missing (mode 0666
// less the umask), truncated when present. Fails with the system's error text.
Status write_whole_file(const std::filesystem::path& file, std::string_view text);

}  // namespace korvu::storage
