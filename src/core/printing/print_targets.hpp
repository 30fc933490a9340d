#pragma once

#include <vector>

#include "core/app/app_handle.hpp"
#include "core/common/result.hpp"
#include "core/records/printer_records.hpp"

namespace korvu {

// The printers a print call serves, in order: the request's printers as they
// are when it names any (the store is not read); otherwise the one configured
// printer marked default, else the first configured one. No printer at all
// answers "No printers are configured or available.".
Result<std::vector<PrinterInfo>> choose_print_targets(const AppHandle& app,
                                                      std::vector<PrinterInfo> requested);

// Holds every target to the page-settings rule of the configuration store
// (validate_page_settings) and answers the first target's message that fails:
// a page the converter cannot lay out (no printable area, a size beyond PDF's)
// or a text that is no number (which `lp` would also split at blanks into
// options of its own) is refused before anything is written or run.
Status check_page_settings(const std::vector<PrinterInfo>& targets);

}  // namespace korvu
