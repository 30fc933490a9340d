#pragma once

#include <optional>
#include <vector>

#include "core/records/printer_records.hpp"
#include "core/records/record_frames.hpp"

// The printer records as reader slots, for documents that hold them (a bridge
// request carries a printer list under its "printers" key).
namespace korvu::json_read {

Slot printer_options_slot(PrinterOptions& out);
Slot printer_info_slot(PrinterInfo& out);
Slot printer_list_slot(std::vector<PrinterInfo>& out);
// Null leaves the list absent.
Slot optional_printer_list_slot(std::optional<std::vector<PrinterInfo>>& out);

}  // namespace korvu::json_read
