#include "shell/converter_setup/dependency_setup.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/common/os_error.hpp"
#include "core/platform/platform_paths.hpp"
#include "core/printing/converter_location.hpp"
#include "core/settings/settings.hpp"
#include "core/storage/file_lock.hpp"
#include "core/storage/folder_creation.hpp"
#include "shell/converter_setup/connectivity_check.hpp"
#include "shell/converter_setup/file_download.hpp"
#include "shell/converter_setup/resource_validation.hpp"

namespace korvu::converter_setup {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLockFileName = ".install.lock";

void report(const ProgressCallback& progress, std::string_view text) {
    if (progress) progress(text);
}

Status create_folders(const fs::path& folder, const std::string& what) {
    if (auto made = storage::create_folder_all(folder); !made) {
        return failure(what + ": " + made.error());
    }
    return {};
}

// Keeps an installed copy that is large enough (answers true) and deletes one
// that is not.
Result<bool> keep_installed_copy(const fs::path& converter) {
    std::error_code ignored;
    if (!fs::exists(converter, ignored)) return false;
    const std::string path_text = converter.string();
    struct stat info {};
    if (::stat(converter.c_str(), &info) != 0) {
        return failure("Failed to get metadata for " + path_text + ": " + last_os_error_text());
    }
    if (static_cast<std::uint64_t>(info.st_size) >= kMinimumConverterSize) return true;
    if (::unlink(converter.c_str()) != 0) {
        return failure("Failed to remove invalid file " + path_text + ": " + last_os_error_text());
    }
    return false;
}

// Where nothing is downloaded, a converter the system carries (a
// distribution's package on PATH) is what prints use: the run counts it as the
// installed one and says so. Called only once no usable own copy was found
// (under the lock), so whatever lies at the own path now is what a failed
// download left: it goes, or prints would take it for the converter.
std::optional<SetupOutcome> settle_for_system_converter(const ProgressCallback& progress,
                                                        const fs::path& converter) {
    const auto system = system_wkhtmltopdf();
    if (!system) return std::nullopt;
    ::unlink(converter.c_str());
    report(progress, system_converter_progress(*system));
    return SetupOutcome{.downloaded = false};
}

Status make_executable(const fs::path& converter) {
    struct stat info {};
    if (::stat(converter.c_str(), &info) != 0) {
        return failure("Failed to get metadata: " + last_os_error_text());
    }
    if (::chmod(converter.c_str(), 0755) != 0) {
        return failure("Failed to set permissions: " + last_os_error_text());
    }
    return {};
}

}  // namespace

std::string system_converter_progress(const std::filesystem::path& system_converter) {
    return "Using the system's wkhtmltopdf: " + system_converter.string();
}

Result<SetupOutcome> initialize_dependencies(const ProgressCallback& progress) {
    report(progress, kProgressCheckingConnection);
    Status reachable = check_internet_connection();
    if (reachable) {
        report(progress, kProgressValidatingResource);
        reachable = validate_resource_availability();
    }

    const auto data = platform::data_folder();
    if (!data && reachable) return failure("Failed to get app data directory");
    if (!data) return failure(reachable.error());
    const fs::path converter = platform::converter_path(*data);
    const fs::path dependencies = *data / std::string(platform::kAppFolderName) / "dependencies";

    // Offline, or with the download server not offering the converter, nothing
    // can be downloaded: a copy of the program's own fails the run as ever, but
    // without one the system's converter is what prints use.
    if (!reachable) {
        std::error_code ignored;
        if (fs::exists(converter, ignored) &&
            fs::file_size(converter, ignored) >= kMinimumConverterSize)
            return failure(reachable.error());
        if (!system_wkhtmltopdf()) return failure(reachable.error());
    }

    if (auto made = create_folders(dependencies, "Failed to create deps dir"); !made) {
        return failure(reachable ? made.error() : reachable.error());
    }

    // Runs in this or another process take the lock before they look at or write
    // the converter: a second run waits, then finds the first one's copy.
    const fs::path lock_file = dependencies / kLockFileName;
    auto lock = storage::FileLock::acquire(lock_file);
    if (!lock) return failure("Failed to lock " + lock_file.string() + ": " + lock.error());

    if (!reachable) {
        if (auto settled = settle_for_system_converter(progress, converter)) return *settled;
        return failure(reachable.error());
    }

    auto installed = keep_installed_copy(converter);
    if (!installed) return failure(installed.error());
    if (*installed) {
        report(progress, kProgressAlreadyInstalled);
        return SetupOutcome{.downloaded = false};
    }

    const std::string pin = settings::converter_sha256();
    if (pin.find_first_not_of(" \t\r\n") == std::string::npos) {
        if (auto settled = settle_for_system_converter(progress, converter)) return *settled;
        return failure(
            "No checksum configured for the converter download (KORVU_CONVERTER_SHA256)");
    }

    if (auto made = create_folders(converter.parent_path(), "Failed to create mac dir"); !made) {
        return failure(made.error());
    }

    report(progress, kProgressDownloading);
    if (auto downloaded = download_file(settings::converter_download_url(), converter,
                                        kMinimumConverterSize, pin);
        !downloaded) {
        if (auto settled = settle_for_system_converter(progress, converter)) return *settled;
        return failure(downloaded.error());
    }
    if (auto executable = make_executable(converter); !executable) {
        return failure(executable.error());
    }

    report(progress, kProgressInstalled);
    return SetupOutcome{.downloaded = true};
}

}  // namespace korvu::converter_setup
