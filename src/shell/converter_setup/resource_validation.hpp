#pragma once

#include <cstdint>

#include "core/common/result.hpp"

namespace korvu::converter_setup {

// The smallest size the download server may announce for the converter.
inline constexpr std::uint64_t kMinimumAnnouncedSize = 1024;

// Asks the download server (settings::converter_download_url()) with one HEAD
// request whether it offers the converter. Fails with the message of the first
// problem: "Failed to reach resource {url}: {e}", "Resource at {url} appears too
// small ({n} bytes)", "Access forbidden to resource: {url}", "Resource not found:
// {url}", "Resource {url} returned HTTP {status}", or "Failed to create HTTP
// client: {e}".
Status validate_resource_availability();

}  // namespace korvu::converter_setup
