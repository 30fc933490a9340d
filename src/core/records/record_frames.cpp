/*
 * Implements the reader's building blocks. A slot either takes a scalar or answers a container
 * opening with a frame; a frame then receives the keys, scalars and nested openings inside that
 * container. A record slot builds a fresh RecordShape at each opening and returns an object frame
 * or an array frame over it; the frame routes each value to its field's slot and checks required
 * keys or element counts at close. A list frame asks its element factory for a new slot per
 * element. Wrong kinds are reported at the scalar's end or the container's beginning.
 */
#include "core/records/record_frames.hpp"

#include <utility>

namespace korvu::json_read {

Status refuse_scalar(const Scalar& value, std::string_view expected, const Cursor& cursor) {
    return failure(cursor.at_end(invalid_type_message(describe_found(value), expected)));
}

Status refuse_container(bool is_object, std::string_view expected, const Cursor& cursor) {
    return failure(cursor.at_begin(invalid_type_message(describe_container(is_object), expected)));
}

namespace {

Result<FramePtr> refused_container(bool is_object, std::string_view expected,
                                   const Cursor& cursor) {
    return failure(refuse_container(is_object, expected, cursor).error());
}

// Skips every value of a container it stands for.
Slot skipping_slot() {
    return {[](Scalar&&, const Cursor&) -> Status { return {}; },
            [](bool, const Cursor&) -> Result<FramePtr> { return FramePtr{}; }};
}

std::string struct_expectation(std::string_view name) {
    return "struct " + std::string(name);
}

class RecordObjectFrame final : public Frame {
  public:
    // seen_ holds one flag per field, indexed like shape_.fields; ignored_ is the slot that values
    // under unknown keys go to.
    explicit RecordObjectFrame(RecordShape shape)
        : shape_(std::move(shape)), seen_(shape_.fields.size(), false), ignored_(skipping_slot()) {}

    Status key(std::string key, const Cursor& cursor) override {
        // Reset before the search, so a key not in the shape sends its value to the skipping slot
        // rather than to the previous field's slot.
        current_ = &ignored_;
        for (std::size_t i = 0; i < shape_.fields.size(); ++i) {
            if (shape_.fields[i].key != key) continue;
            // A repeated key fails as soon as the key is read, before its value. For example,
            // {"name":"a","name":"b"} fails on the second "name".
            if (seen_[i]) return failure(cursor.after_key(duplicate_field_message(key)));
            seen_[i] = true;
            current_ = &shape_.fields[i].slot;
            break;
        }
        return {};
    }
    Status scalar(Scalar&& value, const Cursor& cursor) override {
        return current_->scalar(std::move(value), cursor);
    }
    Result<FramePtr> open(bool is_object, const Cursor& cursor) override {
        return current_->open(is_object, cursor);
    }
    Status close(const Cursor& cursor) override {
        // Only required fields are checked, in declaration order, so the message names the first
        // missing one. Optional fields keep whatever value their target already held.
        for (std::size_t i = 0; i < shape_.fields.size(); ++i) {
            if (shape_.fields[i].required && !seen_[i]) {
                return failure(cursor.at_end(missing_field_message(shape_.fields[i].key)));
            }
        }
        return {};
    }

  private:
    RecordShape shape_;
    std::vector<bool> seen_;
    Slot ignored_;
    const Slot* current_ = nullptr;
};

class RecordArrayFrame final : public Frame {
  public:
    explicit RecordArrayFrame(RecordShape shape) : shape_(std::move(shape)) {}

    Status key(std::string, const Cursor&) override { return {}; }
    Status scalar(Scalar&& value, const Cursor& cursor) override {
        // read_ counts the elements taken. Once it equals the field count, any further element is
        // refused; for example, a 7th element fails for a 6-field shape.
        if (read_ == shape_.fields.size()) return failure(cursor.extra_element());
        return shape_.fields[read_++].slot.scalar(std::move(value), cursor);
    }
    Result<FramePtr> open(bool is_object, const Cursor& cursor) override {
        if (read_ == shape_.fields.size()) return failure(cursor.extra_element());
        return shape_.fields[read_++].slot.open(is_object, cursor);
    }
    Status close(const Cursor& cursor) override {
        // A short array fails at its end. With 6 fields, required_elements 6 and 2 elements read,
        // the message is "invalid length 2, expected struct PrinterInfo with 6 elements".
        if (read_ < shape_.required_elements) {
            return failure(cursor.at_end(invalid_length_message(
                read_, struct_expectation(shape_.name) + " with " +
                           std::to_string(shape_.fields.size()) + " elements")));
        }
        return {};
    }

  private:
    RecordShape shape_;
    std::size_t read_ = 0;
};

class ListFrame final : public Frame {
  public:
    explicit ListFrame(std::function<Slot()> element) : element_(std::move(element)) {}

    Status key(std::string, const Cursor&) override { return {}; }
    Status scalar(Scalar&& value, const Cursor& cursor) override {
        // A fresh slot for every element, scalar or container, so the factory runs exactly once
        // per element.
        slot_ = element_();
        return slot_.scalar(std::move(value), cursor);
    }
    Result<FramePtr> open(bool is_object, const Cursor& cursor) override {
        slot_ = element_();
        return slot_.open(is_object, cursor);
    }
    // A list of any length, empty included, is accepted.
    Status close(const Cursor&) override { return {}; }

  private:
    std::function<Slot()> element_;
    Slot slot_;
};

// A JSON string handed to `store`; anything else refused with "a string".
Slot text_slot(std::function<void(std::string&&)> store) {
    return {[store](Scalar&& value, const Cursor& cursor) -> Status {
                if (value.kind != Scalar::Kind::string) {
                    return refuse_scalar(value, "a string", cursor);
                }
                store(std::move(value.string));
                return {};
            },
            [](bool is_object, const Cursor& cursor) {
                return refused_container(is_object, "a string", cursor);
            }};
}

}  // namespace

Slot string_slot(std::string& out) {
    return text_slot([&out](std::string&& text) { out = std::move(text); });
}

Slot optional_string_slot(std::optional<std::string>& out) {
    // Null resets the optional through optional_slot and a string sets it. A container is still
    // refused by the text slot's open.
    return optional_slot(text_slot([&out](std::string&& text) { out = std::move(text); }),
                         [&out] { out.reset(); });
}

// Only a JSON boolean is taken. Null, numbers and strings such as "true" are refused with "a
// boolean".
Slot bool_slot(bool& out) {
    return {[&out](Scalar&& value, const Cursor& cursor) -> Status {
                if (value.kind != Scalar::Kind::boolean) {
                    return refuse_scalar(value, "a boolean", cursor);
                }
                out = value.boolean;
                return {};
            },
            [](bool is_object, const Cursor& cursor) {
                return refused_container(is_object, "a boolean", cursor);
            }};
}

FramePtr record_frame(bool is_object, RecordShape shape, const Cursor&) {
    if (is_object) return std::make_unique<RecordObjectFrame>(std::move(shape));
    return std::make_unique<RecordArrayFrame>(std::move(shape));
}

Slot record_slot(std::string_view name, std::function<RecordShape()> make_shape) {
    // name is captured as a string_view, so the text it views must outlive the slot.
    return {[name](Scalar&& value, const Cursor& cursor) -> Status {
                return refuse_scalar(value, struct_expectation(name), cursor);
            },
            [make_shape](bool is_object, const Cursor& cursor) -> Result<FramePtr> {
                return record_frame(is_object, make_shape(), cursor);
            }};
}

Slot list_slot(std::function<Slot()> element) {
    return {[](Scalar&& value, const Cursor& cursor) -> Status {
                return refuse_scalar(value, "a sequence", cursor);
            },
            [element](bool is_object, const Cursor& cursor) -> Result<FramePtr> {
                if (is_object) return refused_container(is_object, "a sequence", cursor);
                return std::make_unique<ListFrame>(element);
            }};
}

// The null check applies to scalars only. A container goes straight to inner.open, so on_null
// never runs for objects or arrays.
Slot optional_slot(Slot inner, std::function<void()> on_null) {
    return {[inner, on_null](Scalar&& value, const Cursor& cursor) -> Status {
                if (value.kind == Scalar::Kind::null) {
                    on_null();
                    return {};
                }
                return inner.scalar(std::move(value), cursor);
            },
            inner.open};
}

}  // namespace korvu::json_read
