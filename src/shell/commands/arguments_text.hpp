#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "core/common/result.hpp"
#include "shell/commands/command_arguments.hpp"

namespace korvu::commands {

// The arguments of a call as read from the JSON text the page sent.
struct ArgumentsText {
    nlohmann::json value;  // a repeated key keeps its last value
    RepeatedKeys repeated;
};

// Parses the arguments' JSON text, noting the keys repeated inside the object
// value of each member. Text that is not one JSON value fails with the JSON
// parser's description.
Result<ArgumentsText> parse_arguments_text(std::string_view text);

}  // namespace korvu::commands
