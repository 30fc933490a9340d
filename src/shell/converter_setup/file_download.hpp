#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/common/result.hpp"

namespace korvu::converter_setup {

// Downloads `url` with one GET request into `path` (created with mode 0666
// before the process's file-creation mask, emptied when it is there). The body
// is held in memory and written only once it is at least `minimum_size` bytes
// long and its SHA-256 equals `sha256_pin` (hex); the file is then checked to
// hold exactly the body's length.
//
// Failures: "Failed to create HTTP client: {e}", "Failed to GET {url}: {e}",
// "HTTP {status} when downloading {url}", "Could not create file {path}: {e}",
// "Failed to read content from {url}: {e}", "Downloaded file from {url} is too
// small ({len} bytes, minimum {min})", "Checksum mismatch for {url}: expected
// {pin}, got {actual}", "Failed to write to file {path}: {e}", "Failed to verify
// written file {path}: {e}", "File size mismatch for {path}: expected {len}, got
// {size}". A too-small download leaves the created file behind, empty; a
// checksum mismatch removes it.
Status download_file(const std::string& url, const std::filesystem::path& path,
                     std::uint64_t minimum_size, std::string_view sha256_pin);

}  // namespace korvu::converter_setup
