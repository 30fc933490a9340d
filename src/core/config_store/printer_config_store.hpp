#pragma once

#include <filesystem>
#include <vector>

#include "core/app/app_handle.hpp"
#include "core/common/result.hpp"
#include "core/records/printer_records.hpp"

namespace korvu {

// <configuration folder>/korvu-zrb/printer_configs.json. Without a home folder
// the process ends with the fatal error "failed to get config dir".
std::filesystem::path printer_configs_path(const AppHandle& app);

// The saved configurations in file order; an empty list when the file is
// missing, cannot be read or does not hold a valid printer list. Silent.
std::vector<PrinterInfo> load_printer_configs(const AppHandle& app);

// The discovered printers, in discovery order, each with the page settings of
// the first saved entry of the same name (and its displayName unless that is
// empty). Fails as list_printers does when the print system cannot be asked.
Result<std::vector<PrinterInfo>> list_configured_printers(const AppHandle& app);

// list_configured_printers with a failed listing as an empty list, as the
// bridge answers. Never fails.
std::vector<PrinterInfo> get_configured_printers(const AppHandle& app);

// Validates `printer`, then stores it in place of the first saved entry of the
// same name, or at the end. Answers get_configured_printers afterwards, or:
// the validation message; "Failed to read printer_configs.json: " and the cause
// when something is at the path that cannot be read or is not a valid list (too
// large, not a regular file, no permission, not a printer list), which the save
// then leaves as it is; "Failed to write printer_configs.json: the file would
// exceed 64 MiB" when the new list could not be read back; the system's error
// text when the folder or the file cannot be written. Saves are serialised
// across threads and processes, and the file is replaced atomically and
// owner-only (0600), so a reader sees the old or the new list.
Result<std::vector<PrinterInfo>> save_printer_config(const AppHandle& app, PrinterInfo printer);

}  // namespace korvu
