/*
 * Turns JSON scalars into the wording of reader fault messages and joins those wordings into whole
 * messages. float_text gets the shortest round-trip digits from std::to_chars in scientific form,
 * then moves the decimal point by the exponent to lay them out positionally; describe_found picks
 * one phrase per Scalar kind and uses float_text for floating values.
 */
#include "core/records/json_scalar.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/common/debug_text.hpp"

namespace korvu::json_read {

std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // Shortest digits that read back to the same value, then laid out without
    // an exponent.
    char buffer[64];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    std::string result;
    if (!text.empty() && text.front() == '-') {
        result += '-';
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') digits += c;
    }
    // The text after 'e' carries a sign and at least two digits, such as "+01" or "-07"; atoi
    // reads the sign too, giving 1 or -7.
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    // Example: 1e-7 comes out as "1e-07", so digits "1", exponent -7 and point -6, giving "0."
    // plus six zeros plus "1", that is "0.0000001".
    const long point = static_cast<long>(exponent) + 1;  // digits before the decimal point
    const long count = static_cast<long>(digits.size());
    // Zero prints as "0e+00"; this branch and the ".0" below turn 0.0 into "0.0" and -0.0 into
    // "-0.0".
    if (digits == "0") {
        result += "0";
    } else if (point <= 0) {
        result += "0.";
        result.append(static_cast<std::size_t>(-point), '0');
        result += digits;
    } else if (point >= count) {
        result += digits;
        result.append(static_cast<std::size_t>(point - count), '0');
    } else {
        result += digits.substr(0, static_cast<std::size_t>(point));
        result += '.';
        result += digits.substr(static_cast<std::size_t>(point));
    }
    if (result.find('.') == std::string::npos) result += ".0";
    return result;
}

std::string describe_found(const Scalar& value) {
    switch (value.kind) {
        case Scalar::Kind::null:
            return "null";
        case Scalar::Kind::boolean:
            return value.boolean ? "boolean `true`" : "boolean `false`";
        case Scalar::Kind::unsigned_integer:
            return "integer `" + std::to_string(value.unsigned_integer) + "`";
        case Scalar::Kind::signed_integer:
            return "integer `" + std::to_string(value.signed_integer) + "`";
        case Scalar::Kind::floating:
            return "floating point `" + float_text(value.floating) + "`";
        case Scalar::Kind::string:
            return "string " + quoted_debug_text(value.string);
        case Scalar::Kind::bytes:
            return "byte array";
    }
    // Every enumerator returns inside the switch, so this is reached only when kind holds a value
    // outside them.
    return "null";
}

std::string_view describe_container(bool is_object) {
    return is_object ? "map" : "sequence";
}

std::string invalid_type_message(std::string_view found, std::string_view expected) {
    return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length_message(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field_message(std::string_view key) {
    return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field_message(std::string_view key) {
    return "duplicate field `" + std::string(key) + "`";
}

}  // namespace korvu::json_read
