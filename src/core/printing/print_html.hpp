#pragma once

#include "core/app/app_handle.hpp"
#include "core/common/result.hpp"
#include "core/records/printer_records.hpp"

namespace korvu {

// Prints an HTML fragment on the request's printers (or the configured default
// one) without a dialog: wraps it in the print page, writes it to a private
// temporary file, then for each printer in turn converts it to PDF with that
// printer's page settings and hands the PDF to `lp`. The first failure ends the
// call and leaves its temporary files in place, with those of the
// kKeptFailedPrints - 1 failed calls before it (older ones are removed); after
// success both are deleted.
// Blocks the calling thread until every printer is served.
Status print_html_to_printers(const AppHandle& app, PrintRequest request);

}  // namespace korvu
