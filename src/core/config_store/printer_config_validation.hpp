#pragma once

#include "core/common/result.hpp"
#include "core/records/printer_records.hpp"

namespace korvu {

// Checks a printer's name and its nine option texts, in this order: name,
// width, height, margin_top, margin_bottom, margin_left, margin_right, zoom,
// copies, orientation. Answers the message of the first check that fails; each
// begins with "Invalid printer configuration: ". displayName, status,
// description and is_default are not checked.
Status validate_printer_config(const PrinterInfo& printer);

}  // namespace korvu
