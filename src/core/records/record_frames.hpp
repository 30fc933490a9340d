#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/json_stream_reader.hpp"

// Building blocks for reading records: the slots of the field kinds and the
// frames of a record in object or array form and of a list.
namespace korvu::json_read {

// A text field ("a string").
Slot string_slot(std::string& out);
// An optional text field: null leaves it absent.
Slot optional_string_slot(std::optional<std::string>& out);
// A true/false field ("a boolean"); null is a fault.
Slot bool_slot(bool& out);

// The faults for a value of the wrong kind, positioned as the reader found them.
Status refuse_scalar(const Scalar& value, std::string_view expected, const Cursor& cursor);
Status refuse_container(bool is_object, std::string_view expected, const Cursor& cursor);

struct RecordField {
    std::string_view key;
    Slot slot;
    // Absent from the object form: the missing-field fault (else left at its default).
    bool required = true;
};

// A record read from an object (keys matched exactly, others skipped, a key seen
// twice refused, required keys checked in declaration order at the end) or from
// an array (the values in declaration order; fewer than `required_elements`
// refused with "invalid length <n>, expected struct <name> with <count> elements";
// more than the fields refused).
struct RecordShape {
    std::string_view name;  // "PrinterInfo"
    std::vector<RecordField> fields;
    std::size_t required_elements = 0;
};

// The frame that reads a record container just opened, and the slot that
// takes a record (anything else refused with "struct <name>"); `make_shape`
// builds the fields when a container opens.
FramePtr record_frame(bool is_object, RecordShape shape, const Cursor& cursor);
Slot record_slot(std::string_view name, std::function<RecordShape()> make_shape);

// A list: an array whose elements each go to the slot that `element` makes
// (called once per element); anything else is refused with "a sequence".
Slot list_slot(std::function<Slot()> element);
// A slot where null calls `on_null` and any other value goes to `inner`.
Slot optional_slot(Slot inner, std::function<void()> on_null);

}  // namespace korvu::json_read
