#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "core/common/result.hpp"

namespace korvu::commands {

// The arguments of a call: the JSON text the page sent, read when the command
// runs (only the text shows keys written twice), or a value already parsed.
using CallArguments = std::variant<std::string, nlohmann::json>;

// One call of the web user interface: the command's name and its arguments.
struct UiCall {
    std::string command;
    CallArguments arguments;
};

// One answer: success with a JSON value, or failure with a JSON value (for our commands the
// error text as a JSON string, unchanged). value_json is compact JSON text.
struct UiAnswer {
    bool success;
    std::string value_json;

    bool operator==(const UiAnswer&) const = default;
};

// Called exactly once per handled call; may be called on a worker thread.
using Responder = std::function<void(UiAnswer)>;

// A success carrying `value_json` (compact JSON text), or a failure carrying
// `error_text` as a JSON string, unchanged.
UiAnswer success_answer(std::string value_json);
UiAnswer failure_answer(std::string_view error_text);
// Null on success, else the failure carrying the error text.
UiAnswer null_or_failure(const Status& outcome);
// The text as a JSON string on success, else the failure carrying the error text.
UiAnswer text_or_failure(const Result<std::string>& outcome);
// A text as a JSON string.
std::string json_text(std::string_view text);
inline constexpr std::string_view kJsonNull = "null";

}  // namespace korvu::commands
