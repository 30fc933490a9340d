#pragma once

#include <filesystem>
#include <optional>

#include "core/common/result.hpp"

namespace korvu {

// The converter a print runs: the program's own copy at
// <data folder>/korvu-zrb/dependencies/<platform>/wkhtmltopdf, made executable
// (mode 0755) on every call whatever its mode was; when nothing is there, the
// system's converter (system_wkhtmltopdf()), used as it is and never changed.
// Answers "Failed to get app data directory" without a data folder,
// "wkhtmltopdf binary not found at: <own path>" when neither is there, and the
// system's error text when the own copy's metadata cannot be read or its mode
// cannot be set.
Result<std::filesystem::path> wkhtmltopdf_path();

// The same, below a given data folder (nothing: no data folder could be found).
Result<std::filesystem::path> wkhtmltopdf_path_in(
    const std::optional<std::filesystem::path>& data_folder);

// The converter a print would run now, looked at without changing anything:
// the own copy when a regular file is there (a print makes it executable),
// the system's when nothing is at the own copy's path; nothing otherwise
// (neither, no data folder, or something else in the own copy's place).
std::optional<std::filesystem::path> usable_converter();
std::optional<std::filesystem::path> usable_converter_in(
    const std::optional<std::filesystem::path>& data_folder);

// The first executable regular file named wkhtmltopdf in an absolute folder of
// PATH (a distribution's package puts it there); empty and relative entries
// are skipped, so nothing in the working folder is ever taken for it.
std::optional<std::filesystem::path> system_wkhtmltopdf();

}  // namespace korvu
