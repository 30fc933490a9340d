#include "core/config_store/printer_config_store.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>

#include "core/common/os_error.hpp"
#include "core/config_store/printer_config_validation.hpp"
#include "core/discovery/printer_discovery.hpp"
#include "core/storage/atomic_file.hpp"
#include "core/storage/folder_creation.hpp"
#include "core/storage/save_lock.hpp"

namespace korvu {
namespace {

constexpr const char* kFileName = "printer_configs.json";

// Keeps this process's own saves apart; other processes are kept out by the
// advisory lock beside the file.
std::timed_mutex& save_mutex() {
    static std::timed_mutex mutex;
    return mutex;
}

// The saved list as a save must see it. Nothing at the path, or an empty file
// (it holds no entries a save could lose), is an empty list; anything else there that cannot be read, or does not hold a valid printer list,
// answers "Failed to read printer_configs.json: " and the cause, so that a save
// never replaces entries it could not read.
Result<std::vector<PrinterInfo>> read_saved_list(const std::filesystem::path& path) {
    const auto unreadable = [](const std::string& cause) {
        return failure(std::string("Failed to read ") + kFileName + ": " + cause);
    };
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::vector<PrinterInfo>{};
        return unreadable(last_os_error_text());
    }
    auto bytes = storage::read_whole_file(path);
    if (!bytes) return unreadable(bytes.error());
    if (bytes->empty()) return std::vector<PrinterInfo>{};
    auto printers = printer_list_from_json(*bytes);
    if (!printers) return unreadable(printers.error());
    return std::move(*printers);
}

}  // namespace

std::filesystem::path printer_configs_path(const AppHandle& app) {
    return app.app_config_folder() / kFileName;
}

std::vector<PrinterInfo> load_printer_configs(const AppHandle& app) {
    auto saved = read_saved_list(printer_configs_path(app));
    if (!saved) return {};
    return std::move(*saved);
}

Result<std::vector<PrinterInfo>> list_configured_printers(const AppHandle& app) {
    auto listed = list_printers();
    if (!listed) return failure(listed.error());
    std::vector<PrinterInfo> printers = std::move(*listed);
    const std::vector<PrinterInfo> saved = load_printer_configs(app);
    for (PrinterInfo& printer : printers) {
        auto entry = std::find_if(saved.begin(), saved.end(), [&](const PrinterInfo& candidate) {
            return candidate.name == printer.name;
        });
        if (entry == saved.end()) continue;
        printer.options = entry->options;
        if (!entry->displayName.empty()) printer.displayName = entry->displayName;
    }
    return printers;
}

std::vector<PrinterInfo> get_configured_printers(const AppHandle& app) {
    return list_configured_printers(app).value_or(std::vector<PrinterInfo>{});
}

Result<std::vector<PrinterInfo>> save_printer_config(const AppHandle& app, PrinterInfo printer) {
    if (auto valid = validate_printer_config(printer); !valid) return failure(valid.error());

    const auto path = printer_configs_path(app);
    // The folder comes first: the lock file lives in it.
    if (auto made = storage::create_folder_all(path.parent_path()); !made) {
        return failure(made.error());
    }
    {
        auto lock = storage::SaveLock::acquire(save_mutex(), path);
        if (!lock) return failure(lock.error());

        auto saved = read_saved_list(path);
        if (!saved) return failure(saved.error());
        auto entry = std::find_if(saved->begin(), saved->end(), [&](const PrinterInfo& candidate) {
            return candidate.name == printer.name;
        });
        if (entry != saved->end()) {
            *entry = std::move(printer);
        } else {
            saved->push_back(std::move(printer));
        }
        const std::string text = printer_list_to_pretty_text(*saved);
        // A file the next read would refuse reads as no entries at all.
        if (text.size() > storage::kMaxWholeFileSize) {
            return failure(std::string("Failed to write ") + kFileName +
                           ": the file would exceed " +
                           std::to_string(storage::kMaxWholeFileSize >> 20) + " MiB");
        }
        if (auto written = storage::replace_file_atomically(path, text); !written) {
            return failure(written.error());
        }
    }
    return get_configured_printers(app);
}

}  // namespace korvu
