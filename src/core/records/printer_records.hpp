#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.hpp"

namespace korvu {

// The nine page and print settings of one printer, kept as the texts given.
struct PrinterOptions {
    std::string width;
    std::string height;
    std::string zoom;
    std::string margin_top;
    std::string margin_bottom;
    std::string margin_left;
    std::string margin_right;
    std::string orientation;
    std::string copies;

    bool operator==(const PrinterOptions&) const = default;
};

// One printer with its print configuration.
struct PrinterInfo {
    std::string name;
    std::string displayName;
    PrinterOptions options;
    std::optional<std::string> status;
    std::optional<std::string> description;
    bool is_default = false;

    bool operator==(const PrinterInfo&) const = default;
};

// One print order.
struct PrintRequest {
    std::string html;
    std::vector<PrinterInfo> printers;
    std::optional<std::string> printer_type;
};

// Text reader: a printer list from JSON text, keys walked in document order,
// repeated keys refused, every message ending in " at line <l> column <c>".
Result<std::vector<PrinterInfo>> printer_list_from_json(std::string_view text);

// Value readers: the same records from an already parsed JSON value.
Result<PrinterInfo> printer_info_from_value(const nlohmann::json& value);
Result<std::vector<PrinterInfo>> printer_list_from_value(const nlohmann::json& value);
Result<PrinterOptions> printer_options_from_value(const nlohmann::json& value);
Result<PrintRequest> deserialize_print_request(const nlohmann::json& value);

// Value writers: objects with their keys in ascending byte order.
nlohmann::json printer_info_to_value(const PrinterInfo& printer);
nlohmann::json printer_list_to_value(const std::vector<PrinterInfo>& printers);

// Declaration-order writers.
nlohmann::ordered_json printer_list_to_ordered(const std::vector<PrinterInfo>& printers);
// Compact text, as command results carry it.
std::string serialize_printer_list(const std::vector<PrinterInfo>& printers);
// Two-space indented text without a final line break, as printer_configs.json holds it.
std::string printer_list_to_pretty_text(const std::vector<PrinterInfo>& printers);

// The first printer whose name or display name equals `name` byte for byte.
std::optional<PrinterInfo> find_printer_by_name(std::vector<PrinterInfo> printers,
                                                std::string_view name);

}  // namespace korvu
