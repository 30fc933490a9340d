#pragma once

#include <filesystem>
#include <optional>

#include "core/common/result.hpp"

namespace korvu {

// The installed converter: <data folder>/korvu-zrb/dependencies/<platform>/wkhtmltopdf,
// made executable (mode 0755) on every call whatever its mode was.
// Answers "Failed to get app data directory" without a data folder,
// "wkhtmltopdf binary not found at: <path>" when nothing is there, and the
// system's error text when its metadata cannot be read or its mode cannot be set.
Result<std::filesystem::path> wkhtmltopdf_path();

// The same, below a given data folder (nothing: no data folder could be found).
Result<std::filesystem::path> wkhtmltopdf_path_in(
    const std::optional<std::filesystem::path>& data_folder);

}  // namespace korvu
