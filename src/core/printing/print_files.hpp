#pragma once

#include <filesystem>
#include <string_view>

#include "core/common/result.hpp"

namespace korvu {

// The two temporary files of one print call: "print_<uuid>.html" in the
// temporary folder and the same path with ".pdf" in place of ".html".
struct PrintFiles {
    std::filesystem::path html;
    std::filesystem::path pdf;
};

// Fresh paths below platform::temp_folder() with a new version-4 UUID.
Result<PrintFiles> make_print_files();
// The pair for a given folder and UUID text.
PrintFiles print_files_in(const std::filesystem::path& folder, std::string_view uuid);

// Creates `path` as a new file readable and writable by the owner only (0600)
// and writes `contents` into it. An existing file or link at the path is never
// followed or reused: that is a failure. Failures answer the system's error text.
Status create_private_file(const std::filesystem::path& path, std::string_view contents);

// Deletes both files, HTML first, ignoring any failure.
void remove_print_files(const PrintFiles& files);

}  // namespace korvu
