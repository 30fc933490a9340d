/*
 * Builds the web view's profile with its storage under the application's data folder, and falls
 * back to the engine's default profile when no data folder is known.
 */
#include "desktop/application/web_profile.hpp"

#include <QDir>
#include <QWebEngineProfile>
#include <string>

#include "core/common/diagnostics.hpp"
#include "core/platform/platform_paths.hpp"

namespace korvu::desktop {

inline constexpr char kWebViewFolder[] = "web-view";

QWebEngineProfile* application_web_profile() {
    const auto data = platform::data_folder();
    if (!data) {
        log_error_line(
            "Failed to get app data directory: the web view keeps its storage in memory only");
        return QWebEngineProfile::defaultProfile();
    }
    const std::string folder =
        (*data / std::string(platform::kAppFolderName) / kWebViewFolder).string();
    // Giving the profile a storage name makes it a disk-based profile rather than an
    // off-the-record one, so the storage path set next is used.
    auto* profile =
        new QWebEngineProfile(QString::fromStdString(std::string(platform::kAppFolderName)));
    profile->setPersistentStoragePath(QString::fromStdString(folder));
    profile->setCachePath(QString::fromStdString(folder));
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    return profile;
}

}  // namespace korvu::desktop
