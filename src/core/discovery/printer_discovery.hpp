#pragma once

#include <string_view>
#include <vector>

#include "core/records/printer_records.hpp"

namespace korvu {

// The page settings every discovered printer starts with.
PrinterOptions default_printer_options();

// The printers listed by `lpstat -v` output, in order, none marked default.
std::vector<PrinterInfo> parse_device_lines(std::string_view lpstat_v_output);

// The default destination named by `lpstat -d` output, if its first line that
// mentions one names it.
std::optional<std::string> parse_default_destination(std::string_view lpstat_d_output);

// Marks every printer whose name equals `destination` as the default.
void mark_default(std::vector<PrinterInfo>& printers, std::string_view destination);

// The machine's print queues, asked afresh from `lpstat`. Never fails: a tool
// that cannot run, fails or passes settings::print_system_timeout() (it is then
// killed; each such run writes "❌ lpstat timed out after <ms> ms
// (KORVU_PRINT_SYSTEM_TIMEOUT_MS)" to standard error) gives fewer printers or
// no default mark.
std::vector<PrinterInfo> get_printers();

}  // namespace korvu
