#include "core/config_store/number_parsing.hpp"

#include <locale.h>

#include <cstdlib>
#include <string>

namespace korvu {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_word[i]) return false;
    }
    return true;
}

// Whether the text after its sign is a decimal number with optional exponent.
bool is_decimal_number(std::string_view body) {
    size_t i = 0;
    size_t digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && is_digit(body[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        size_t exponent_digits = 0;
        while (i < body.size() && is_digit(body[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return i == body.size();
}

// The "C" locale, so that a locale chosen elsewhere in the process (a decimal
// comma) never changes how numbers are read.
locale_t c_locale() {
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

std::string message(std::string_view key, std::string_view rule) {
    std::string text = "Invalid printer configuration: ";
    text += key;
    text += rule;
    return text;
}

std::string not_a_number_message(std::string_view key) {
    return message(key, " must be a number");
}

}  // namespace

std::optional<double> parse_decimal_literal(std::string_view text) {
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
    const bool word = equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity") ||
                      equals_ignoring_case(body, "nan");
    if (!word && !is_decimal_number(body)) return std::nullopt;
    // The grammar is checked; strtod now only converts, correctly rounded, with
    // overflow giving +-HUGE_VAL (an infinity) and underflow zero or a subnormal.
    const std::string copy(text);
    return ::strtod_l(copy.c_str(), nullptr, c_locale());
}

Result<double> parse_positive_number(std::string_view text, std::string_view key) {
    auto value = parse_decimal_literal(text);
    if (!value) return failure(not_a_number_message(key));
    if (*value <= 0) return failure(message(key, " must be greater than 0"));
    return *value;
}

Result<double> parse_non_negative_number(std::string_view text, std::string_view key) {
    auto value = parse_decimal_literal(text);
    if (!value) return failure(not_a_number_message(key));
    if (*value < 0) return failure(message(key, " cannot be negative"));
    return *value;
}

}  // namespace korvu
