#pragma once

#include <string>
#include <string_view>

namespace korvu {

// The fixed start of every print page: document type, character set, title and
// the print style sheet, ending with the opening body tag. No line breaks.
extern const std::string_view kPrintPageHead;
// What closes every print page.
extern const std::string_view kPrintPageTail;

// The print page for an HTML fragment: the fixed head, the fragment exactly as
// given (not escaped, not validated), then "</body></html>".
std::string wrap_print_html(std::string_view html);

}  // namespace korvu
