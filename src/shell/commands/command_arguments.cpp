#include "shell/commands/command_arguments.hpp"

#include <array>
#include <utility>

#include "core/records/json_scalar.hpp"
#include "core/records/record_frames.hpp"

namespace korvu::commands {
namespace {

using json_read::Cursor;
using json_read::FramePtr;
using json_read::Scalar;
using json_read::Slot;

constexpr std::string_view kUnsignedExpectation = "an unsigned integer";

// Whole numbers that are not negative. A value parsed from text holds one as
// unsigned; a value built in the program may hold it as signed.
Slot unsigned_slot(std::uint64_t& out) {
    return {[&out](Scalar&& value, const Cursor& cursor) -> Status {
                if (value.kind == Scalar::Kind::unsigned_integer) {
                    out = value.unsigned_integer;
                    return {};
                }
                if (value.kind == Scalar::Kind::signed_integer && value.signed_integer >= 0) {
                    out = static_cast<std::uint64_t>(value.signed_integer);
                    return {};
                }
                return json_read::refuse_scalar(value, kUnsignedExpectation, cursor);
            },
            [](bool is_object, const Cursor& cursor) -> Result<FramePtr> {
                return failure(
                    json_read::refuse_container(is_object, kUnsignedExpectation, cursor).error());
            }};
}

// Reads `value` through the slot `make_slot` builds for a fresh T.
template <typename T, typename MakeSlot>
Result<T> read_with(const nlohmann::json& value, MakeSlot make_slot) {
    T out{};
    if (Status read = json_read::read_json_value(value, make_slot(out)); !read) {
        return failure(std::move(read.error()));
    }
    return out;
}

}  // namespace

std::string missing_argument_message(std::string_view command, std::string_view key) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_argument_message(std::string_view command, std::string_view key,
                                     std::string_view description) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(description);
}

std::string unreadable_arguments_message(std::string_view command, std::string_view description) {
    return "invalid args for command `" + std::string(command) + "`: " + std::string(description);
}

Result<PrintRequest> deserialize_print_request(const nlohmann::json& value,
                                               const std::set<std::string>& repeated) {
    if (value.is_object()) {
        for (const char* key : {"html", "printers", "printer_type"}) {
            if (repeated.contains(key)) return failure(json_read::duplicate_field_message(key));
        }
    }
    return korvu::deserialize_print_request(value);
}

CommandArguments::CommandArguments(std::string command, CallArguments arguments,
                                   RepeatedKeys repeated)
    : command_(std::move(command)),
      arguments_(std::move(arguments)),
      repeated_(std::move(repeated)) {}

Result<const nlohmann::json*> CommandArguments::find(std::string_view key) const {
    const auto* object = std::get_if<nlohmann::json>(&arguments_);
    if (object == nullptr) {
        return failure(invalid_argument_message(
            command_, key,
            "command " + command_ + " takes a JSON object of arguments, not a raw byte body"));
    }
    if (!object->is_object()) return nullptr;
    const auto found = object->find(key);
    return found == object->end() ? nullptr : &*found;
}

Result<const nlohmann::json*> CommandArguments::require(std::string_view key) const {
    auto value = find(key);
    if (value && *value == nullptr) return failure(missing_argument_message(command_, key));
    return value;
}

template <typename T>
Result<T> CommandArguments::judged(std::string_view key, Result<T> read) const {
    if (!read) return failure(invalid_argument_message(command_, key, read.error()));
    return read;
}

Result<std::string> CommandArguments::string(std::string_view key) const {
    auto value = require(key);
    if (!value) return failure(std::move(value.error()));
    return judged(key, read_with<std::string>(**value, json_read::string_slot));
}

Result<std::optional<std::string>> CommandArguments::optional_string(std::string_view key) const {
    auto value = find(key);
    if (!value) return failure(std::move(value.error()));
    if (*value == nullptr) return std::nullopt;
    return judged(key,
                  read_with<std::optional<std::string>>(**value, json_read::optional_string_slot));
}

Result<std::uint64_t> CommandArguments::unsigned_integer(std::string_view key) const {
    auto value = require(key);
    if (!value) return failure(std::move(value.error()));
    return judged(key, read_with<std::uint64_t>(**value, unsigned_slot));
}

Result<PrinterInfo> CommandArguments::printer_info(std::string_view key) const {
    auto value = require(key);
    if (!value) return failure(std::move(value.error()));
    return judged(key, printer_info_from_value(**value));
}

Result<PrintRequest> CommandArguments::print_request(std::string_view key) const {
    auto value = require(key);
    if (!value) return failure(std::move(value.error()));
    static const std::set<std::string> kNone;
    const auto repeated = repeated_.find(key);
    return judged(key, commands::deserialize_print_request(
                           **value, repeated == repeated_.end() ? kNone : repeated->second));
}

}  // namespace korvu::commands
