/*
 * Looks up files of the embedded web interface by request path and gives their content type.
 * find_asset binary-searches the generated table, which must stay sorted by path in byte order.
 * lookup_asset decompresses the entry it finds into a fresh buffer of the recorded plain size.
 * content_type_for works from the path alone, and asset_paths lists the keys in table order.
 */
#include "desktop/assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

#include "desktop/assets/embedded_asset.hpp"

namespace korvu::desktop {

namespace {

const detail::EmbeddedAsset* find_asset(std::string_view path) {
    const auto table = detail::embedded_assets();
    // lower_bound compares entries against the bare key. The equality check after it rejects an
    // entry that only sorts next to a missing path.
    const auto it = std::lower_bound(
        table.begin(), table.end(), path,
        [](const detail::EmbeddedAsset& entry, std::string_view key) { return entry.path < key; });
    if (it == table.end() || it->path != path) return nullptr;
    return &*it;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

std::optional<std::vector<std::uint8_t>> lookup_asset(std::string_view path) {
    const detail::EmbeddedAsset* asset = find_asset(path);
    if (asset == nullptr) return std::nullopt;

    // The plain size is known from the build, so one call fills the buffer.
    std::vector<std::uint8_t> plain(asset->plain_size);
    // An empty file gives an empty vector whose data() may be null, so the decoder gets a one-byte
    // local instead, with decoded_size 0.
    std::uint8_t empty = 0;
    std::size_t decoded_size = plain.size();
    const BrotliDecoderResult result = BrotliDecoderDecompress(
        asset->compressed_size, asset->data, &decoded_size, plain.empty() ? &empty : plain.data());
    // The build checks that every stream expands to its file, so this holds.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != plain.size()) {
        return std::nullopt;
    }
    return plain;
}

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> types{{
        {"html", "text/html"},
        {"css", "text/css"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"png", "image/png"},
        {"svg", "image/svg+xml"},
        {"ico", "image/vnd.microsoft.icon"},
        {"jpg", "image/jpeg"},
        {"webp", "image/webp"},
        {"woff2", "font/woff2"},
        {"woff", "font/woff"},
        {"ttf", "font/ttf"},
        {"txt", "text/plain"},
    }};
    // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name. A
    // dot in a folder is ignored; e.g. "/a.b/c" has no extension.
    const std::string_view name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string_view extension = name.substr(dot + 1);
        for (const auto& [known, type] : types) {
            if (equals_ignoring_ascii_case(extension, known)) return type;
        }
    }
    return "application/octet-stream";
}

std::vector<std::string_view> asset_paths() {
    std::vector<std::string_view> paths;
    for (const auto& asset : detail::embedded_assets()) paths.push_back(asset.path);
    return paths;
}

}  // namespace korvu::desktop
