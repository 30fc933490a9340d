/*
 * Searches a browser's profile folders for the companion extension and reports the result as an
 * ExtensionStatus. The browser key selects an extension identifier and the profile roots from the
 * platform table. Each root's sub-folders are tried as profiles: the firefox key looks for an .xpi
 * file, and the others look for an Extensions folder with at least one sub-folder. The first hit
 * ends the search, and unreadable folders count as misses.
 */
#include "bridge/extension_detection/extension_detection.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "bridge/registration/extension_ids.hpp"
#include "core/common/diagnostics.hpp"
#include "core/common/utf8.hpp"
#include "core/platform/platform_paths.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;

// Any key other than edge or firefox, including brave or an unknown one, uses the Chrome
// identifier.
std::string_view identifier_for(std::string_view key) {
    if (key == "edge") return EDGE_EXTENSION_ID;
    if (key == "firefox") return FIREFOX_EXTENSION_ID;
    return CHROME_EXTENSION_ID;
}

std::vector<fs::path> profile_roots_for(std::string_view key) {
    std::vector<fs::path> roots;
    // A key can have several roots; roots whose folder does not resolve are left out, and a key
    // missing from the table gets none.
    for (const auto& root : platform::current_table().profile_roots) {
        if (root.key != key) continue;
        if (auto folder = platform::resolve_browser_folder(root.folder)) roots.push_back(*folder);
    }
    return roots;
}

bool has_sub_folder(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return false;
    // Iteration stops at the first increment error; a folder that holds only files gives false.
    for (const fs::directory_iterator end; it != end && !error; it.increment(error)) {
        std::error_code entry_error;
        // An entry whose type cannot be read is treated as not a folder.
        if (it->is_directory(entry_error)) return true;
    }
    return false;
}

std::optional<fs::path> search_profile(const fs::path& profile, std::string_view identifier,
                                       bool firefox_kind) {
    // The error_code overload of exists does not throw; an error reads as not existing.
    std::error_code error;
    // Here the extension counts as installed when the identifier plus .xpi exists in the lowercase
    // extensions folder.
    if (firefox_kind) {
        auto candidate = profile / "extensions" / (std::string(identifier) + ".xpi");
        if (fs::exists(candidate, error)) return candidate;
        return std::nullopt;
    }
    auto candidate = profile / "Extensions" / std::string(identifier);
    // For the other browsers, the identifier folder must also contain a sub-folder; an empty
    // folder does not count.
    if (fs::exists(candidate, error) && has_sub_folder(candidate)) return candidate;
    return std::nullopt;
}

// Walks the profile folders of `root` in listing order (entries that are not
// folders, symbolic links followed, or cannot be read are skipped) and stops at
// the first that holds the extension.
std::optional<fs::path> search_root(const fs::path& root, std::string_view identifier,
                                    bool firefox_kind) {
    std::error_code error;
    fs::directory_iterator it(root, error);
    if (error) return std::nullopt;
    for (const fs::directory_iterator end; it != end && !error; it.increment(error)) {
        std::error_code entry_error;
        if (it->is_directory(entry_error)) {
            if (auto found = search_profile(it->path(), identifier, firefox_kind)) return found;
        }
    }
    return std::nullopt;
}

// A path in double quotes, backslash and double quote escaped.
std::string quoted_path(const fs::path& path) {
    // For example, a path my"dir is written as "my\"dir" with the quotes around it.
    std::string out = "\"";
    for (char c : display_path(path)) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

void write_line(const std::string& line) {
    log_line(line);
}

}  // namespace

ExtensionStatus detect_browser_extension(std::optional<std::string> browser_key) {
    // An absent key searches Chrome.
    const std::string key = browser_key.value_or("chrome");
    write_line("🔍 Checking for browser extension in: " + key);

    const std::string_view identifier = identifier_for(key);
    // Only the firefox key uses the .xpi layout.
    const bool firefox_kind = key == "firefox";

    std::optional<fs::path> found;
    for (const auto& root : profile_roots_for(key)) {
        // Roots are tried in table order, and the first root with a match wins.
        found = search_root(root, identifier, firefox_kind);
        if (found) break;
    }

    ExtensionStatus status;
    status.installed = found.has_value();
    status.browser_name = key;
    status.extension_id = std::string(identifier);
    if (found) {
        write_line("✅ Extension detected at: " + quoted_path(*found));
        // The status takes the plain display text, while the log line above quotes it so that
        // spaces and quotes stay unambiguous.
        status.detected_path = display_path(*found);
        status.message = "Korvu " + key + " extension is installed and ready.";
    } else {
        write_line("❌ Extension not detected for " + key + ".");
        status.message =
            key +
            " extension not detected. Please install it to enable full printing functionality.";
    }
    return status;
}

}  // namespace korvu
