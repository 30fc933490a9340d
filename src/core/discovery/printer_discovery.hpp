#pragma once

#include <string_view>
#include <vector>

#include "core/common/result.hpp"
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

// The machine's print queues, asked afresh from `lpstat` (both runs at once, on
// the caller's thread). Fails when the queues cannot be listed: `lpstat -v`
// cannot be started ("Failed to run lpstat: " and the system's error text),
// passes settings::print_system_timeout() (it is then killed, the failure is
// "lpstat timed out after <ms> ms (KORVU_PRINT_SYSTEM_TIMEOUT_MS)" and the same
// line, marked "❌ ", goes to standard error) or ends in failure for any reason but an empty list
// (its own error line, such as "lpstat: Scheduler is not running.", or how it
// ended). `lpstat -v` also fails on a scheduler without queues; its "No
// destinations added" answer is the empty list. A failed default query only
// leaves no default mark.
Result<std::vector<PrinterInfo>> list_printers();

// list_printers with every failure folded into an empty list, as the bridge
// answers: never fails.
std::vector<PrinterInfo> get_printers();

}  // namespace korvu
