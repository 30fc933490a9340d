// The embedded asset table against the front end's build output it was made
// from: every file comes back byte for byte under its request path, and nothing
// else is found.

#include "desktop/assets/asset_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

namespace fs = std::filesystem;
using korvu::desktop::asset_paths;
using korvu::desktop::content_type_for;
using korvu::desktop::lookup_asset;

namespace {

const fs::path dist = fs::path(KORVU_SOURCE_DIR) / "frontend" / "dist";

// Reads every regular file under the build output into a map keyed by its request path, e.g.
// dist/assets/app.js becomes "/assets/app.js". Because std::map sorts its keys, iterating it gives
// the paths in ascending order, and the key check in the first test relies on that order.
std::map<std::string, std::vector<std::uint8_t>> dist_files() {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // generic_string joins the parts with '/' on every platform, so the keys match the request
        // paths the table is looked up by.
        files['/' + entry.path().lexically_relative(dist).generic_string()] =
            std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(AssetTable, EveryBuiltFileRoundTripsByteExact) {
    const auto files = dist_files();
    // Fails at once when the build output lacks a start page, so the loop below cannot pass with
    // nothing in it.
    ASSERT_TRUE(files.contains("/index.html"));
    for (const auto& [path, bytes] : files) {
        const auto found = lookup_asset(path);
        ASSERT_TRUE(found.has_value()) << path;
        EXPECT_TRUE(*found == bytes)
            << path << ": " << found->size() << " bytes, file " << bytes.size();
    }
    std::vector<std::string> keys;
    for (auto key : asset_paths()) keys.emplace_back(key);
    std::vector<std::string> expected;
    for (const auto& [path, bytes] : files) expected.push_back(path);
    // asset_paths must list exactly the built files, with none extra and none missing, in the same
    // ascending order as the map and without duplicates.
    EXPECT_EQ(keys, expected);
}

TEST(AssetTable, StartPageKeepsTheTitleWithItsTrailingBlank) {
    const auto page = lookup_asset("/index.html");
    ASSERT_TRUE(page.has_value());
    // The blank before </title> must survive, so the table stores the page untrimmed.
    EXPECT_NE(as_text(*page).find("<title>Korvu Harbor Link </title>"), std::string::npos);
}

TEST(AssetTable, EveryLocalFileTheStartPageNamesIsInTheTable) {
    const std::string page = as_text(lookup_asset("/index.html").value());
    const std::regex reference(R"re((?:src|href)="(/[^"]*)")re");
    int count = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), reference), end; it != end; ++it) {
        EXPECT_TRUE(lookup_asset((*it)[1].str()).has_value()) << (*it)[1].str();
        ++count;
    }
    // Guards against a pass in which the page names nothing at all.
    EXPECT_GT(count, 0) << "the start page names no script";
}

TEST(AssetTable, LookUpIsExactAndCaseSensitive) {
    for (auto key : asset_paths()) {
        const std::string path(key);
        std::string upper = path;
        std::ranges::transform(upper, upper.begin(), [](char c) { return std::toupper(c); });
        // Paths with no letters are unchanged by uppercasing and are skipped here.
        if (upper != path) {
            EXPECT_FALSE(lookup_asset(upper).has_value()) << upper;
        }
        // Near misses: an extra character, a trailing slash, no leading slash and the last
        // character dropped.
        EXPECT_FALSE(lookup_asset(path + "x").has_value()) << path;
        EXPECT_FALSE(lookup_asset(path + "/").has_value()) << path;
        EXPECT_FALSE(lookup_asset(path.substr(1)).has_value()) << path;
        EXPECT_FALSE(lookup_asset(path.substr(0, path.size() - 1)).has_value()) << path;
    }
    // Lookup does no normalising, so doubled slashes, "." and ".." segments are refused along with
    // the empty path and the root.
    for (const char* path : {"", "/", "/missing.html", "/index.htm", "//index.html",
                             "/./index.html", "/assets/../index.html"}) {
        EXPECT_FALSE(lookup_asset(path).has_value()) << path;
    }
}

TEST(AssetTable, TwoLookUpsGiveIndependentEqualBuffers) {
    auto first = lookup_asset("/index.html");
    auto second = lookup_asset("/index.html");
    ASSERT_TRUE(first && second);
    ASSERT_FALSE(first->empty());
    EXPECT_EQ(*first, *second);
    // The two results use separate storage, and overwriting the first leaves later lookups
    // unchanged, so each lookup hands back its own buffer.
    EXPECT_NE(first->data(), second->data());
    std::ranges::fill(*first, 0);
    EXPECT_EQ(*lookup_asset("/index.html"), *second);
}

TEST(AssetTable, ContentTypesFollowTheExtension) {
    // Extensions match regardless of case (LOGO.PNG). A dot inside a folder name does not count as
    // an extension, and a trailing dot with nothing after it gets the fallback type.
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-XkVtSztM.css", "text/css"},
        {"/assets/index-DF7xvAgz.js", "text/javascript"},
        {"/assets/logo-CuxFwnjb.png", "image/png"},
        {"/vite.svg", "image/svg+xml"},
        {"/favicon.ico", "image/vnd.microsoft.icon"},
        {"/assets/inter-latin-400-normal.woff2", "font/woff2"},
        {"/assets/inter-latin-400-normal.woff", "font/woff"},
        {"/manifest.json", "application/json"},
        {"/assets/LOGO.PNG", "image/png"},
        {"/assets.d/readme", "application/octet-stream"},
        {"/noextension", "application/octet-stream"},
        {"/trailing.", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(AssetTable, EveryBuiltFileHasAKnownContentType) {
    for (auto key : asset_paths()) {
        // A new kind of file in the build output fails here until content_type_for gains a type
        // for its extension.
        EXPECT_NE(content_type_for(key), "application/octet-stream") << key;
    }
}

}  // namespace
