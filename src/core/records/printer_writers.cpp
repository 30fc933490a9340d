/*
 * Turns printer records into JSON values and text. The same three templates (options object,
 * printer object, printer array) are instantiated either with the key-sorted nlohmann::json or
 * with the insertion-ordered nlohmann::ordered_json, so one set of key assignments yields both key
 * orders. The text writers go through the ordered form, so compact and pretty text list keys in
 * the order the structs declare them.
 */
#include "core/records/json_text_writer.hpp"
#include "core/records/printer_records.hpp"

namespace korvu {

namespace {

// An absent text becomes JSON null rather than a missing key, so "status" and "description" appear
// in every printer object.
template <typename Json>
Json optional_text(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// Keys are set in declaration order; a sorted object puts them in byte order itself.
template <typename Json>
Json options_object(const PrinterOptions& options) {
    Json object = Json::object();
    object["width"] = options.width;
    object["height"] = options.height;
    object["zoom"] = options.zoom;
    object["margin_top"] = options.margin_top;
    object["margin_bottom"] = options.margin_bottom;
    object["margin_left"] = options.margin_left;
    object["margin_right"] = options.margin_right;
    object["orientation"] = options.orientation;
    object["copies"] = options.copies;
    return object;
}

template <typename Json>
Json printer_object(const PrinterInfo& printer) {
    Json object = Json::object();
    object["name"] = printer.name;
    object["displayName"] = printer.displayName;
    object["options"] = options_object<Json>(printer.options);
    object["status"] = optional_text<Json>(printer.status);
    object["description"] = optional_text<Json>(printer.description);
    object["is_default"] = printer.is_default;
    return object;
}

template <typename Json>
Json printer_array(const std::vector<PrinterInfo>& printers) {
    Json array = Json::array();
    for (const PrinterInfo& printer : printers) array.push_back(printer_object<Json>(printer));
    return array;
}

}  // namespace

nlohmann::json printer_info_to_value(const PrinterInfo& printer) {
    return printer_object<nlohmann::json>(printer);
}

nlohmann::json printer_list_to_value(const std::vector<PrinterInfo>& printers) {
    return printer_array<nlohmann::json>(printers);
}

nlohmann::ordered_json printer_list_to_ordered(const std::vector<PrinterInfo>& printers) {
    return printer_array<nlohmann::ordered_json>(printers);
}

// Built from the ordered form, so each printer's keys come out as name, displayName, options,
// status, description, is_default, and the options keys likewise in declaration order.
std::string serialize_printer_list(const std::vector<PrinterInfo>& printers) {
    return to_compact_json_text(printer_list_to_ordered(printers));
}

std::string printer_list_to_pretty_text(const std::vector<PrinterInfo>& printers) {
    return to_pretty_json_text(printer_list_to_ordered(printers));
}

}  // namespace korvu
