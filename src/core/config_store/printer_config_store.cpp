#include "core/config_store/printer_config_store.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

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
std::mutex& save_mutex() {
    static std::mutex mutex;
    return mutex;
}

bool something_exists(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::filesystem::path printer_configs_path(const AppHandle& app) {
    return app.app_config_folder() / kFileName;
}

std::vector<PrinterInfo> load_printer_configs(const AppHandle& app) {
    const auto path = printer_configs_path(app);
    if (!something_exists(path)) return {};
    auto bytes = storage::read_whole_file(path);
    if (!bytes) return {};
    auto printers = printer_list_from_json(*bytes);
    if (!printers) return {};
    return std::move(*printers);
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

        std::vector<PrinterInfo> saved = load_printer_configs(app);
        auto entry = std::find_if(saved.begin(), saved.end(), [&](const PrinterInfo& candidate) {
            return candidate.name == printer.name;
        });
        if (entry != saved.end()) {
            *entry = std::move(printer);
        } else {
            saved.push_back(std::move(printer));
        }
        if (auto written =
                storage::replace_file_atomically(path, printer_list_to_pretty_text(saved));
            !written) {
            return failure(written.error());
        }
    }
    return get_configured_printers(app);
}

}  // namespace korvu
