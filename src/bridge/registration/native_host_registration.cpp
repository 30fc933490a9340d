/*
 * Registers the running executable as a native-messaging host by writing both manifest forms:
 * first local copies under the configuration folder, then one manifest for each browser folder in
 * the platform table. Each manifest is built and rendered once from the executable path and reused
 * for every folder of its form. A failed local copy stops the call. A failed write in a browser
 * folder is logged and skipped, and the call fails only when no browser got a manifest.
 */
#include "bridge/registration/native_host_registration.hpp"

#include <string>

#include "bridge/registration/host_manifest.hpp"
#include "core/common/diagnostics.hpp"
#include "core/common/utf8.hpp"
#include "core/platform/platform_paths.hpp"
#include "core/storage/folder_creation.hpp"
#include "core/storage/whole_file.hpp"

namespace korvu {
namespace {

// The messages of one manifest form's browser folders.
struct BrowserMessages {
    // These prefixes are completed with the folder or file path and the system error text.
    const char* create_failed;
    const char* write_failed;
};

constexpr BrowserMessages kChromiumMessages{"Failed to create native host directory ",
                                            "Failed to write native messaging manifest "};
constexpr BrowserMessages kFirefoxMessages{"Failed to create Firefox native host directory ",
                                           "Failed to write Firefox native messaging manifest "};

}  // namespace

Status write_manifest_file(const std::filesystem::path& file,
                           const nlohmann::ordered_json& manifest) {
    // A bare file name has no parent, so no folder is created for it.
    if (file.has_parent_path()) {
        if (auto made = storage::create_folder_all(file.parent_path()); !made) {
            return failure("Failed to create native messaging manifest directory: " + made.error());
        }
    }
    if (auto written = storage::write_whole_file(file, manifest_text(manifest)); !written) {
        return failure("Failed to write manifest file: " + written.error());
    }
    return {};
}

Status register_native_messaging_host(const AppHandle& app) {
    std::string exe_error;
    const auto executable = platform::executable_path(&exe_error);
    if (!executable) return failure("Failed to get current executable path: " + exe_error);

    // No configuration folder is a failure to answer here, not a fatal error.
    const auto config = app.find_config_folder();
    if (!config) return failure("Failed to get config directory: " + config.error());
    const std::string host_name(NATIVE_HOST_NAME);
    // For example, this gives <config>/<app folder>/native-messaging/com.korvu.zrb.json and
    // com.korvu.zrb-firefox.json.
    const auto local_folder = *config / std::string(platform::kAppFolderName) / "native-messaging";
    const auto local_chromium = local_folder / (host_name + ".json");
    const auto local_firefox = local_folder / (host_name + "-firefox.json");

    // The path becomes UTF-8 text with invalid bytes replaced, because a JSON string must be valid
    // UTF-8.
    const std::string executable_text = display_path(*executable);
    const auto chromium = chromium_manifest(executable_text);
    const auto firefox = firefox_manifest(executable_text);

    if (auto written = write_manifest_file(local_chromium, chromium); !written) return written;
    if (auto written = write_manifest_file(local_firefox, firefox); !written) return written;

    const auto home = platform::home_folder();
    if (!home) return failure("Failed to get home directory");

    const std::string chromium_text = manifest_text(chromium);
    const std::string firefox_text = manifest_text(firefox);

    // The table lists the Chromium-family folders first and Firefox's last.
    bool any_written = false;
    for (const auto& browser : platform::current_table().manifest_folders) {
        const auto& messages = browser.firefox_form ? kFirefoxMessages : kChromiumMessages;
        const auto& text = browser.firefox_form ? firefox_text : chromium_text;
        // A browser folder that cannot be resolved fails the whole call with the home-folder
        // message, even when earlier browsers were already written.
        const auto resolved = platform::resolve_browser_folder(browser.folder);
        if (!resolved) return failure("Failed to get home directory");
        const auto& folder = *resolved;
        // In browser folders both forms use the plain host name as the file name, unlike the local
        // Firefox copy.
        const auto manifest_path = folder / (host_name + ".json");

        // A folder that cannot be created ends the call, unlike a failed write below, which only
        // skips the browser.
        if (auto made = storage::create_folder_all(folder); !made) {
            return failure(messages.create_failed + display_path(folder) + ": " + made.error());
        }
        if (auto written = storage::write_whole_file(manifest_path, text); !written) {
            log_error_line(messages.write_failed + display_path(manifest_path) + ": " +
                           written.error());
            continue;
        }
        any_written = true;
    }

    if (!any_written)
        return failure("Failed to register native messaging host for any supported browser");
    return {};
}

}  // namespace korvu
