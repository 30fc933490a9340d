#include "core/printing/converter_location.hpp"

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
    if (!std::filesystem::exists(path, error)) {
        return failure("wkhtmltopdf binary not found at: " + path.string());
    }
    // A converter copied in by hand, or unpacked without its mode, still runs.
    (void)std::filesystem::status(path, error);
    if (error) return failure(os_error_text(error));
    using std::filesystem::perms;
    std::filesystem::permissions(path,
                                 perms::owner_all | perms::group_read | perms::group_exec |
                                     perms::others_read | perms::others_exec,
                                 std::filesystem::perm_options::replace, error);
    if (error) return failure(os_error_text(error));
    return path;
}

}  // namespace korvu
