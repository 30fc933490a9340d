/*
 * Finds the converter program: wkhtmltopdf_path is the call used before a print, while
 * usable_converter only looks and changes nothing. Both try the application's own copy below the
 * data folder first. When nothing is at that path, both fall back to system_wkhtmltopdf, which
 * scans the absolute folders of PATH in order.
 */
#include "core/printing/converter_location.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "core/common/os_error.hpp"
#include "core/platform/platform_paths.hpp"

namespace korvu {

Result<std::filesystem::path> wkhtmltopdf_path() {
    return wkhtmltopdf_path_in(platform::data_folder());
}

Result<std::filesystem::path> wkhtmltopdf_path_in(
    const std::optional<std::filesystem::path>& data_folder) {
    if (!data_folder) return failure("Failed to get app data directory");
    auto path = platform::converter_path(*data_folder);

    std::error_code error;
    // exists() also answers false when the check itself fails, so an unreadable path falls back to
    // the system's copy, just as a missing one does.
    if (!std::filesystem::exists(path, error)) {
        if (auto system = system_wkhtmltopdf()) return *system;
        return failure("wkhtmltopdf binary not found at: " + path.string());
    }
    // A converter copied in by hand, or unpacked without its mode, still runs.
    (void)std::filesystem::status(path, error);
    // The status call only re-checks whether the path can still be read, so a failure is reported
    // before the mode is touched.
    if (error) return failure(os_error_text(error));
    using std::filesystem::perms;
    // `replace` sets exactly rwxr-xr-x, dropping any other bits the file had, such as set-id bits.
    std::filesystem::permissions(path,
                                 perms::owner_all | perms::group_read | perms::group_exec |
                                     perms::others_read | perms::others_exec,
                                 std::filesystem::perm_options::replace, error);
    if (error) return failure(os_error_text(error));
    return path;
}

std::optional<std::filesystem::path> usable_converter() {
    return usable_converter_in(platform::data_folder());
}

std::optional<std::filesystem::path> usable_converter_in(
    const std::optional<std::filesystem::path>& data_folder) {
    if (!data_folder) return std::nullopt;
    auto path = platform::converter_path(*data_folder);
    struct stat info {};
    // stat follows links, so a link that leads to a regular file also counts as the own copy.
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode)) return path;
        return std::nullopt;
    }
    return system_wkhtmltopdf();
}

std::optional<std::filesystem::path> system_wkhtmltopdf() {
    const char* search_path = std::getenv("PATH");
    if (search_path == nullptr) return std::nullopt;
    std::string_view rest(search_path);
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // For example, PATH="/usr/bin::bin:/opt" yields "/usr/bin", "", "bin" and "/opt" in turn;
        // the empty and relative ones are skipped below.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (!folder.starts_with('/')) continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / "wkhtmltopdf";
        struct stat info {};
        // access() checks execute permission for the real user, not the effective one.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace korvu
