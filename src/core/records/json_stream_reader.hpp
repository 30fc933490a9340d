#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/common/result.hpp"
#include "core/records/json_scalar.hpp"

// Record readers built on JSON events. A reader is a stack of frames, one per
// open container, fed either by the JSON text parser (keys in document order,
// messages with " at line <l> column <c>") or by a walk over an already parsed
// value (keys in ascending order, messages without position). The first fault
// met ends the read, as with a streaming deserializer: later text is not
// looked at, skipped values are only checked for being well-formed.
namespace korvu::json_read {

// Where the reader stands when a frame is called, and how it words a fault.
class Cursor {
  public:
    virtual ~Cursor() = default;

    // Fault found at the end of the value or token just read: a scalar of the
    // wrong kind, a missing field or a short array at the container's end.
    virtual std::string at_end(std::string message) const = 0;
    // Fault found in front of the container just opened (a container of the wrong kind).
    virtual std::string at_begin(std::string message) const = 0;
    // Fault found after the object key just read (a repeated field).
    virtual std::string after_key(std::string message) const = 0;
    // Message for an array element beyond the last one a record takes.
    virtual std::string extra_element() const = 0;
    // The number of elements of the array being opened (value walks only; 0 otherwise).
    virtual std::size_t opened_length() const = 0;
};

class Frame;
using FramePtr = std::unique_ptr<Frame>;

// Takes one JSON value: a record field, a list element or the whole document.
// `open` answers the frame that reads the container's content, or null to skip
// the container unread.
struct Slot {
    std::function<Status(Scalar&& value, const Cursor& cursor)> scalar;
    std::function<Result<FramePtr>(bool is_object, const Cursor& cursor)> open;
};

// Reads the content of one open container.
class Frame {
  public:
    virtual ~Frame() = default;
    // The next key of an object (never called for arrays).
    virtual Status key(std::string key, const Cursor& cursor) = 0;
    // A value inside the container: the value of the last key, or the next element.
    virtual Status scalar(Scalar&& value, const Cursor& cursor) = 0;
    virtual Result<FramePtr> open(bool is_object, const Cursor& cursor) = 0;
    // The container ends.
    virtual Status close(const Cursor& cursor) = 0;
};

// Reads a whole JSON text into `root`: exactly one value, white space around it
// allowed, anything after it refused ("trailing characters at line 1 column 9").
Status read_json_text(std::string_view text, const Slot& root);

// Reads an already parsed value into `root`, object keys in ascending byte order.
Status read_json_value(const nlohmann::json& value, const Slot& root);

// The "1-based line, column of the byte" form of a position in `text`: the line
// counts line feeds before `offset`, the column the bytes since the last one.
std::string position_suffix(std::string_view text, std::size_t offset);

}  // namespace korvu::json_read
