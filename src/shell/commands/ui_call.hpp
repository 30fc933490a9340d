#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace korvu::commands {

// The arguments of a call: a JSON object (our page always sends one) or a raw byte body.
using CallArguments = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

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

}  // namespace korvu::commands
