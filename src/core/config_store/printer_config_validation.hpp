#pragma once

#include "core/common/result.hpp"
#include "core/records/printer_records.hpp"

namespace korvu {

// The largest page width or height, in millimetres: 200 inches, the largest
// page a PDF may have.
inline constexpr double kMaxPageLengthMm = 5080;

// Checks a printer's name and its nine option texts, in this order: name,
// width, height, margin_top, margin_bottom, margin_left, margin_right, zoom,
// copies, orientation, then the printable area. Answers the message of the
// first check that fails; each begins with "Invalid printer configuration: ".
// displayName, status, description and is_default are not checked.
Status validate_printer_config(const PrinterInfo& printer);

// The same checks and messages for the page a print lays out: width, height,
// the margins, zoom, orientation and the printable area. Every print holds
// each target to it before the converter runs; the name and copies are left
// to the print (an unreadable copies text prints 1 copy).
//
// Width and height: a number greater than 0, finite, at most kMaxPageLengthMm.
// Margins: a number not below 0, finite. Zoom: a number from 0.1 to 5, not
// NaN. Orientation: "Portrait" or "Landscape" in any letter case, as the
// converter reads it (a save keeps to the exact words). Printable area: the converter
// turns a Landscape page (width and height swapped) before it lays the
// margins on it, so left and right are compared with the side that is then
// horizontal, top and bottom with the other: margin_left + margin_right below
// it, else "... margin_left and margin_right leave no printable width", and
// likewise "... margin_top and margin_bottom leave no printable height".
Status validate_page_settings(const PrinterOptions& options);

}  // namespace korvu
