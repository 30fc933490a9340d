/*
 * Reads one command's arguments into typed values, using the framework's failure texts. The
 * arguments arrive either as JSON text or as a JSON value that has already been built. read parses
 * the text while RepeatWatch records, for each top-level member, the keys written more than once
 * inside it; a built value carries no repeats. Each accessor looks up its key, failing with the
 * missing-key text when it is absent. It then reads the value through a json_read slot or a
 * deserializer, and judged puts the key and command in front of any reading failure.
 */
#include "shell/commands/command_arguments.hpp"

#include <array>
#include <utility>
#include <variant>

#include "core/records/json_scalar.hpp"
#include "core/records/record_frames.hpp"

namespace korvu::commands {
namespace {

using json_read::Cursor;
using json_read::FramePtr;
using json_read::Scalar;
using json_read::Slot;
using json = nlohmann::json;

constexpr std::string_view kUnsignedExpectation = "an unsigned integer";

// Whole numbers that are not negative. A value parsed from text holds one as
// unsigned; a value built in the program may hold it as signed.
Slot unsigned_slot(std::uint64_t& out) {
    // Accepts a value parsed from text, such as 5, and a signed value built in the program, such
    // as int 5. A signed −1 is refused.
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
    // T starts value-initialized, and the slot writes the value it reads into it.
    T out{};
    if (Status read = json_read::read_json_value(value, make_slot(out)); !read) {
        return failure(std::move(read.error()));
    }
    return out;
}

// The framework's failure texts for arguments.
std::string missing_argument_message(std::string_view command, std::string_view key) {
    // For command print and key url this reads: invalid args `url` for command `print`: command
    // print missing required key url.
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

// Watches the parser's events: members are the keys at depth 1 of an object
// document, their own keys come at depth 2.
class RepeatWatch {
  public:
    bool operator()(int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start && depth == 0) {
            root_is_object_ = true;
        } else if (event == json::parse_event_t::key && root_is_object_) {
            // Example: {"r":{"a":1,"a":2},"r":{"b":1}} first records a repeated a under r, then
            // erases it when r comes again, so the result is empty.
            if (depth == 1) {
                // A member written again replaces the earlier one, repeats included.
                member_ = parsed.get<std::string>();
                seen_.clear();
                repeated_.erase(member_);
            } else if (depth == 2 && !seen_.insert(parsed.get<std::string>()).second) {
                repeated_[member_].insert(parsed.get<std::string>());
            }
        }
        // The callback never rejects a value, so parsing keeps every value, and a repeated key
        // ends with its last one.
        return true;
    }

    RepeatedKeys take() { return std::move(repeated_); }

  private:
    bool root_is_object_ = false;
    std::string member_;
    std::set<std::string> seen_;
    RepeatedKeys repeated_;
};

// "[json.exception.parse_error.101] parse error at ...: <reason>" without its tag.
std::string parser_description(const json::parse_error& error) {
    std::string what = error.what();
    if (const auto tag_end = what.find("] ");
        what.starts_with("[") && tag_end != std::string::npos) {
        // Drops everything up to and including "] "; text without a leading "[" or without "] "
        // stays whole.
        what.erase(0, tag_end + 2);
    }
    return what;
}

// The print request with the keys the object repeats refused.
Result<PrintRequest> deserialize_print_request(const nlohmann::json& value,
                                               const std::set<std::string>& repeated) {
    // A non-object value skips this check and goes straight to the deserializer.
    if (value.is_object()) {
        // The first repeated key found in this order is the one reported.
        for (const char* key : {"html", "printers", "printer_type"}) {
            if (repeated.contains(key)) return failure(json_read::duplicate_field_message(key));
        }
    }
    return korvu::deserialize_print_request(value);
}

}  // namespace

Result<CommandArguments> CommandArguments::read(std::string command, CallArguments arguments) {
    auto* text = std::get_if<std::string>(&arguments);
    if (text == nullptr) {
        // A value that was built in the program carries no repeat record.
        return CommandArguments(std::move(command), std::get<json>(std::move(arguments)), {});
    }
    RepeatWatch watch;
    try {
        json value = json::parse(*text, std::ref(watch));
        return CommandArguments(std::move(command), std::move(value), watch.take());
    } catch (const json::parse_error& error) {
        // Unreadable text fails the whole call before any key is looked up.
        return failure(unreadable_arguments_message(command, parser_description(error)));
    }
}

CommandArguments::CommandArguments(std::string command, nlohmann::json value, RepeatedKeys repeated)
    : command_(std::move(command)), value_(std::move(value)), repeated_(std::move(repeated)) {}

const nlohmann::json* CommandArguments::find(std::string_view key) const {
    // For an array, null or other non-object value, every key counts as missing.
    if (!value_.is_object()) return nullptr;
    const auto found = value_.find(key);
    return found == value_.end() ? nullptr : &*found;
}

Result<const nlohmann::json*> CommandArguments::require(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) return failure(missing_argument_message(command_, key));
    return value;
}

template <typename T>
Result<T> CommandArguments::judged(std::string_view key, Result<T> read) const {
    // Only failures are rewritten; a success passes through unchanged.
    if (!read) return failure(invalid_argument_message(command_, key, read.error()));
    return read;
}

Result<std::string> CommandArguments::string(std::string_view key) const {
    auto value = require(key);
    if (!value) return failure(std::move(value.error()));
    return judged(key, read_with<std::string>(**value, json_read::string_slot));
}

Result<std::optional<std::string>> CommandArguments::optional_string(std::string_view key) const {
    const nlohmann::json* value = find(key);
    // An absent key is a success holding no value, not an error.
    if (value == nullptr) return std::nullopt;
    return judged(key,
                  read_with<std::optional<std::string>>(*value, json_read::optional_string_slot));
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
    // A static empty set, so the reference passed below stays valid when the key has no repeats.
    static const std::set<std::string> kNone;
    // Repeats are only known for arguments that were parsed from text.
    const auto repeated = repeated_.find(key);
    return judged(key, deserialize_print_request(
                           **value, repeated == repeated_.end() ? kNone : repeated->second));
}

}  // namespace korvu::commands
