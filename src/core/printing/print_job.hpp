#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.hpp"
#include "core/records/printer_records.hpp"

namespace korvu {

// The number of copies a `copies` text asks for: its whole-number value, or 1
// when it is not a whole number or is 0. No upper bound.
std::uint32_t copies_to_print(std::string_view copies);

// The `lp` arguments for one printer: queue, copies, custom media size from the
// width and height texts, fit-to-page, then the PDF file.
std::vector<std::string> lp_arguments(const PrinterInfo& printer,
                                      const std::filesystem::path& pdf_file);

// One `lp` run (found along PATH), both output streams discarded. Ends without
// success: "Printer <name> failed or not found. Check if the printer name is
// correct."; cannot be started or waited for: the system's error text; still
// running after settings::print_system_timeout(): killed with its children,
// "lp timed out after <ms> ms (KORVU_PRINT_SYSTEM_TIMEOUT_MS)".
Status submit_print_job(const PrinterInfo& printer, const std::filesystem::path& pdf_file);

}  // namespace korvu
