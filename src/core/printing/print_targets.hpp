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

// Refuses a target whose width or height text holds white space or a control
// character: `lp` gets them inside one option value, which CUPS splits at
// blanks into options of their own. Answers the configuration store's message
// for the field ("Invalid printer configuration: width must be a number").
Status check_page_size_texts(const std::vector<PrinterInfo>& targets);

}  // namespace korvu
