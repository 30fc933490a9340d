/*
 * Picks the printers a print call serves and checks each one's page settings, stopping at the
 * first target whose settings are refused and returning that message.
 */
#include "core/printing/print_targets.hpp"

#include <algorithm>

#include "core/config_store/printer_config_store.hpp"
#include "core/config_store/printer_config_validation.hpp"

namespace korvu {

Result<std::vector<PrinterInfo>> choose_print_targets(const AppHandle& app,
                                                      std::vector<PrinterInfo> requested) {
    if (!requested.empty()) return requested;
    std::vector<PrinterInfo> configured = get_configured_printers(app);
    if (configured.empty()) return failure("No printers are configured or available.");
    // With two configured printers where only the second is marked default, the second is chosen;
    // when none is marked default, the first is.
    auto chosen = std::ranges::find_if(configured, &PrinterInfo::is_default);
    if (chosen == configured.end()) chosen = configured.begin();
    return std::vector<PrinterInfo>{std::move(*chosen)};
}

Status check_page_settings(const std::vector<PrinterInfo>& targets) {
    for (const PrinterInfo& target : targets) {
        if (auto valid = validate_page_settings(target.options); !valid) return valid;
    }
    return {};
}

}  // namespace korvu
