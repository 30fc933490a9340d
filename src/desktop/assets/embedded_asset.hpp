#pragma once

// One file of the built web user interface as the build embeds it: its request
// path and its bytes as one brotli stream in read-only data. The build
// generates the table of these entries, sorted by path, from frontend/dist.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace korvu::desktop::detail {

struct EmbeddedAsset {
    std::string_view path;      // "/index.html", "/assets/index-<hash>.js", ...
    const unsigned char* data;  // the brotli stream
    std::size_t compressed_size;
    std::size_t plain_size;
};

// The generated table, sorted by path in byte order.
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace korvu::desktop::detail
