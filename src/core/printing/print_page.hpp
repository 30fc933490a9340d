#pragma once

#include <string>
#include <string_view>

namespace korvu {

// The fixed start of every print page: document type, character set, title and
// the print style sheet, ending with the opening body tag. No line breaks.
// The page and body have no height of their own: at the full page height, the
// top margin of the first element (a heading) collapses through the body and
// pushes it past the page, and the converter adds an empty second page to
// every short receipt.
extern const std::string_view kPrintPageHead;
// What closes every print page.
extern const std::string_view kPrintPageTail;

// The print page for an HTML fragment: the fixed head, the fragment exactly as
// given (not escaped, not validated), then "</body></html>".
std::string wrap_print_html(std::string_view html);

}  // namespace korvu
