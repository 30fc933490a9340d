/*
 * Builds the whole HTML page that gets converted for printing by placing the caller's fragment
 * between a fixed head, which carries the print style sheet, and a fixed closing tail.
 */
#include "core/printing/print_page.hpp"

namespace korvu {

const std::string_view kPrintPageHead =
    "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>Print</title><style>"
    "html, body { width: 100%; margin: 0; font-family: Arial, sans-serif; "
    "font-size: 10pt; text-align: center; box-sizing: border-box; } "
    "* { box-sizing: border-box; max-width: 100%; word-wrap: break-word; "
    "overflow-wrap: break-word; } "
    "table { width: 100% !important; table-layout: fixed; border-collapse: collapse; } "
    "img { max-width: 100%; height: auto; } "
    "pre { white-space: pre-wrap; word-wrap: break-word; overflow: hidden; }"
    "</style></head><body>";

const std::string_view kPrintPageTail = "</body></html>";

std::string wrap_print_html(std::string_view html) {
    std::string page;
    // A single reservation covers the whole page, so the three appends never reallocate; an empty
    // fragment still yields head plus tail.
    page.reserve(kPrintPageHead.size() + html.size() + kPrintPageTail.size());
    page.append(kPrintPageHead);
    page.append(html);
    page.append(kPrintPageTail);
    return page;
}

}  // namespace korvu
