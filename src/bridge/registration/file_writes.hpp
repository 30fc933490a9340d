#pragma once

#include <filesystem>
#include <string_view>

#include "core/common/result.hpp"

namespace korvu::registration {

// Writes `text` as the whole content of `file`: created when missing (with the
// process's default permissions), truncated when present. Fails with the
// system's error text.
Status write_whole_file(const std::filesystem::path& file, std::string_view text);

// A path as text for messages and JSON: its bytes as UTF-8, each invalid
// sequence replaced by U+FFFD.
std::string display_path(const std::filesystem::path& path);

}  // namespace korvu::registration
