#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "core/common/file_descriptor.hpp"
#include "core/common/result.hpp"

namespace korvu {

// The two temporary files of one print call: "print_<uuid>.html" in the
// temporary folder and the same path with ".pdf" in place of ".html".
struct PrintFiles {
    std::filesystem::path html;
    std::filesystem::path pdf;
};

// How many failed calls keep their files in the temporary folder; older ones
// are removed when a call fails.
inline constexpr std::size_t kKeptFailedPrints = 20;

// Fresh paths below platform::temp_folder() with a new version-4 UUID.
Result<PrintFiles> make_print_files();
// The pair for a given folder and UUID text.
PrintFiles print_files_in(const std::filesystem::path& folder, std::string_view uuid);

// Creates `path` as a new file readable and writable by the owner only (0600)
// and writes `contents` into it. An existing file or link at the path is never
// followed or reused: that is a failure. Answers the open file, holding a
// shared lock (flock) from before it is written: while a call keeps its page's
// descriptor, prune_failed_print_files() leaves its files alone, in this
// process or any other. Failures answer the system's error text.
Result<FileDescriptor> create_private_file(const std::filesystem::path& path,
                                           std::string_view contents);

// Deletes both files, HTML first, ignoring any failure.
void remove_print_files(const PrintFiles& files);

// Keeps the files of the `keep` newest print calls in `folder` and removes the
// others' (newest: the later modification time of the pair). Only this user's
// regular files named exactly "print_<version-4 UUID>.html" or ".pdf" are
// looked at; links and anything else are never touched, and a removal never
// follows a link. Files whose page is still locked by a running call are
// neither counted nor removed. Failures are ignored: this is housekeeping.
void prune_failed_print_files(const std::filesystem::path& folder, std::size_t keep);

}  // namespace korvu
