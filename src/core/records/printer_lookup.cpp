/*
 * Finds the first printer whose name or display name equals `name`, moving it out of the list,
 * which is taken by value; no match gives nullopt.
 */
#include "core/records/printer_records.hpp"

namespace korvu {

std::optional<PrinterInfo> find_printer_by_name(std::vector<PrinterInfo> printers,
                                                std::string_view name) {
    for (PrinterInfo& printer : printers) {
        if (printer.name == name || printer.displayName == name) return std::move(printer);
    }
    return std::nullopt;
}

}  // namespace korvu
