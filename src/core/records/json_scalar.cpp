#include "core/records/json_scalar.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    const long point = static_cast<long>(exponent) + 1;  // digits before the decimal point
    const long count = static_cast<long>(digits.size());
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

namespace {

// Decodes the code point at `i` (advancing it); a byte that starts no valid
// sequence is answered as itself with `valid` false.
char32_t next_code_point(std::string_view text, std::size_t& i, bool& valid) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    valid = true;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) {
        valid = false;
        ++i;
        return lead;
    }
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            valid = false;
            ++i;
            return lead;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return code;
}

}  // namespace

std::string quoted_debug_text(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        bool valid = true;
        const char32_t code = next_code_point(text, i, valid);
        if (!valid) {
            out += text.substr(start, i - start);
            continue;
        }
        switch (code) {
            case U'\0':
                out += "\\0";
                continue;
            case U'\t':
                out += "\\t";
                continue;
            case U'\r':
                out += "\\r";
                continue;
            case U'\n':
                out += "\\n";
                continue;
            case U'\\':
                out += "\\\\";
                continue;
            case U'"':
                out += "\\\"";
                continue;
            default:
                break;
        }
        if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(code));
            out += buffer;
        } else {
            out += text.substr(start, i - start);
        }
    }
    out += '"';
    return out;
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
