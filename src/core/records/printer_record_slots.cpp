/*
 * Describes how each printer record maps onto JSON by binding every field of the output record to
 * a slot of matching kind inside a RecordShape. Nested records and lists reuse these functions:
 * PrinterInfo's options go through printer_options_slot, and each list element through
 * printer_info_slot. Every lambda captures `out` by reference, so `out` must outlive the read.
 */
#include "core/records/printer_record_slots.hpp"

namespace korvu::json_read {

Slot printer_options_slot(PrinterOptions& out) {
    return record_slot("PrinterOptions", [&out] {
        // All nine options, width through copies, are bound to string slots.
        return RecordShape{"PrinterOptions",
                           {
                               {"width", string_slot(out.width)},
                               {"height", string_slot(out.height)},
                               {"zoom", string_slot(out.zoom)},
                               {"margin_top", string_slot(out.margin_top)},
                               {"margin_bottom", string_slot(out.margin_bottom)},
                               {"margin_left", string_slot(out.margin_left)},
                               {"margin_right", string_slot(out.margin_right)},
                               {"orientation", string_slot(out.orientation)},
                               {"copies", string_slot(out.copies)},
                           },
                           9};
    });
}

Slot printer_info_slot(PrinterInfo& out) {
    return record_slot("PrinterInfo", [&out] {
        return RecordShape{"PrinterInfo",
                           {
                               {"name", string_slot(out.name)},
                               {"displayName", string_slot(out.displayName)},
                               {"options", printer_options_slot(out.options)},
                               {"status", optional_string_slot(out.status), false},
                               {"description", optional_string_slot(out.description), false},
                               {"is_default", bool_slot(out.is_default), false},
                           },
                           // The array form may leave off `is_default` only.
                           5};
    });
}

Slot printer_list_slot(std::vector<PrinterInfo>& out) {
    // Each call of the factory appends a default PrinterInfo and fills it in place, so after a
    // fault the list keeps the elements appended so far, the last possibly only partly filled.
    return list_slot([&out] { return printer_info_slot(out.emplace_back()); });
}

Slot optional_printer_list_slot(std::optional<std::vector<PrinterInfo>>& out) {
    // A scalar where the list belongs is refused with "a sequence" as the expected kind.
    Slot list{[](Scalar&& value, const Cursor& cursor) -> Status {
                  return refuse_scalar(value, "a sequence", cursor);
              },
              [&out](bool is_object, const Cursor& cursor) -> Result<FramePtr> {
                  // emplace replaces any earlier value with an empty vector before reading, and
                  // is_object is passed on so printer_list_slot decides on an object.
                  return printer_list_slot(out.emplace()).open(is_object, cursor);
              }};
    // optional_slot is given a callback that resets `out` to empty.
    return optional_slot(std::move(list), [&out] { out.reset(); });
}

}  // namespace korvu::json_read
