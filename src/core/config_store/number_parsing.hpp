#pragma once

#include <optional>
#include <string_view>

#include "core/common/result.hpp"

namespace korvu {

// Reads the whole text, nothing trimmed, as a decimal floating-point literal:
// an optional "+" or "-", then digits with an optional decimal point and
// fraction (at least one digit: "7", "7." and ".5" all count) and an optional
// exponent ("e"/"E", optional sign, digits), or one of "inf", "infinity" and
// "nan" in any case. Answers the nearest double (overflow gives an infinity of
// the sign, underflow zero), or nothing for any other text.
std::optional<double> parse_decimal_literal(std::string_view text);

// The value of a number text that must be greater than 0. Messages:
// "Invalid printer configuration: <key> must be a number" and
// "Invalid printer configuration: <key> must be greater than 0". NaN passes.
Result<double> parse_positive_number(std::string_view text, std::string_view key);

// The value of a number text that must not be below 0. Messages:
// "Invalid printer configuration: <key> must be a number" and
// "Invalid printer configuration: <key> cannot be negative". NaN and -0 pass.
Result<double> parse_non_negative_number(std::string_view text, std::string_view key);

}  // namespace korvu
