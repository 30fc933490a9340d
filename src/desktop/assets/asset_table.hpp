#pragma once

// The built web user interface, embedded in the program at build time. Each file
// is stored brotli-compressed under its request path; a look-up decompresses it
// anew into a buffer that belongs to the caller. Nothing is cached.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvu::desktop {

// The plain bytes of the file stored under `path` ("/index.html",
// "/assets/index-<hash>.js"), or nothing when `path` is not a key. The match is
// exact and case-sensitive.
std::optional<std::vector<std::uint8_t>> lookup_asset(std::string_view path);

// The content type for a request path, from its file extension; unknown
// extensions are application/octet-stream.
std::string_view content_type_for(std::string_view path);

// Every key of the table, in byte order.
std::vector<std::string_view> asset_paths();

}  // namespace korvu::desktop
