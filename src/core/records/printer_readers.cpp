/*
 * Turns JSON into printer records by binding each record to a slot from printer_record_slots and
 * handing that slot to the stream reader. printer_list_from_json reads text, so its faults carry
 * line and column; the *_from_value functions walk an already parsed value through read_value,
 * with messages that carry no position.
 */
#include "core/records/printer_record_slots.hpp"
#include "core/records/printer_records.hpp"

namespace korvu {

using json_read::Slot;

namespace {

// Default-constructs the record, binds a slot to it by reference and fills it in place; on a fault
// the partly filled record is dropped and only the error is returned.
template <typename T>
Result<T> read_value(const nlohmann::json& value, Slot (*make_slot)(T&)) {
    T record{};
    if (Status status = json_read::read_json_value(value, make_slot(record)); !status) {
        return failure(std::move(status.error()));
    }
    return record;
}

Slot print_request_slot(PrintRequest& out) {
    return json_read::record_slot("PrintRequest", [&out] {
        return json_read::RecordShape{
            "PrintRequest",
            {
                {"html", json_read::string_slot(out.html)},
                {"printers", json_read::printer_list_slot(out.printers)},
                {"printer_type", json_read::optional_string_slot(out.printer_type), false},
            },
            3};
    });
}

}  // namespace

Result<std::vector<PrinterInfo>> printer_list_from_json(std::string_view text) {
    std::vector<PrinterInfo> printers;
    // printer_list_slot appends and fills one PrinterInfo per element directly in `printers`.
    if (Status status = json_read::read_json_text(text, json_read::printer_list_slot(printers));
        !status) {
        return failure(std::move(status.error()));
    }
    return printers;
}

Result<PrinterInfo> printer_info_from_value(const nlohmann::json& value) {
    return read_value<PrinterInfo>(value, json_read::printer_info_slot);
}

Result<std::vector<PrinterInfo>> printer_list_from_value(const nlohmann::json& value) {
    return read_value<std::vector<PrinterInfo>>(value, json_read::printer_list_slot);
}

Result<PrinterOptions> printer_options_from_value(const nlohmann::json& value) {
    return read_value<PrinterOptions>(value, json_read::printer_options_slot);
}

Result<PrintRequest> deserialize_print_request(const nlohmann::json& value) {
    return read_value<PrintRequest>(value, print_request_slot);
}

}  // namespace korvu
