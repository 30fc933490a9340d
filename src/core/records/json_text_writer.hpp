#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace korvu {

// Compact JSON text as every part of the program writes it: no blank or line
// break, strings with \" \\ \b \f \n \r \t, other control characters as \u00xx
// (lower-case hex), everything else as its UTF-8 bytes (a solidus unescaped).
// Bytes that are not UTF-8 come out as U+FFFD; writing never fails.
std::string to_compact_json_text(const nlohmann::json& value);
std::string to_compact_json_text(const nlohmann::ordered_json& value);

// Two-space indented text, ": " between key and value, no final line break.
std::string to_pretty_json_text(const nlohmann::ordered_json& value);

}  // namespace korvu
