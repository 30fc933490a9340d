#include "core/printing/print_targets.hpp"

#include <algorithm>

#include "core/config_store/printer_config_store.hpp"

namespace korvu {

Result<std::vector<PrinterInfo>> choose_print_targets(const AppHandle& app,
                                                      std::vector<PrinterInfo> requested) {
    if (!requested.empty()) return requested;
    std::vector<PrinterInfo> configured = get_configured_printers(app);
    if (configured.empty()) return failure("No printers are configured or available.");
    auto chosen = std::ranges::find_if(configured, &PrinterInfo::is_default);
    if (chosen == configured.end()) chosen = configured.begin();
    return std::vector<PrinterInfo>{std::move(*chosen)};
}

}  // namespace korvu
