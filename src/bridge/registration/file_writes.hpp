#pragma once

#include <filesystem>
#include <string_view>

#include "core/common/result.hpp"

namespace korvu::registration {

// Creates `folder` with all its missing parents. An existing folder is fine;
// anything else in its place fails with the system's error text ("File exists
// (os error 17)", "Not a directory (os error 20)").
Status create_folder_all(const std::filesystem::path& folder);

// Writes `text` as the whole content of `file`: created when missing (with the
// process's default permissions), truncated when present. Fails with the
// system's error text.
Status write_whole_file(const std::filesystem::path& file, std::string_view text);

// A path as text for messages and JSON: its bytes as UTF-8, each invalid
// sequence replaced by U+FFFD.
std::string display_path(const std::filesystem::path& path);

}  // namespace korvu::registration
