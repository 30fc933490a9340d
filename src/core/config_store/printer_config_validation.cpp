#include "core/config_store/printer_config_validation.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "core/common/utf8.hpp"
#include "core/config_store/number_parsing.hpp"
#include "core/config_store/whole_number.hpp"

namespace korvu {
namespace {

constexpr const char* kPrefix = "Invalid printer configuration: ";

std::unexpected<std::string> invalid(std::string_view rule) {
    return failure(std::string(kPrefix) + std::string(rule));
}

std::unexpected<std::string> invalid(std::string_view key, std::string_view rule) {
    return failure(std::string(kPrefix) + std::string(key) + std::string(rule));
}

// A page width or height.
Result<double> page_length(const std::string& text, std::string_view key) {
    auto length = parse_positive_number(text, key);
    if (!length) return length;
    if (!std::isfinite(*length)) return invalid(key, " must be a finite number");
    if (*length > kMaxPageLengthMm) {
        return invalid(key, std::string(" must be at most ") +
                                std::to_string(static_cast<int>(kMaxPageLengthMm)));
    }
    return length;
}

Result<double> margin(const std::string& text, std::string_view key) {
    auto length = parse_non_negative_number(text, key);
    if (!length) return length;
    if (!std::isfinite(*length)) return invalid(key, " must be a finite number");
    return length;
}

// Whether `text` is `word` in any mix of ASCII letter case.
bool same_word_any_case(std::string_view text, std::string_view word) {
    return std::ranges::equal(text, word, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// The checks of both validations in their order. A save (`saving`) also
// checks copies in its place and keeps the stored spelling of the
// orientation; a print takes the orientation as the converter reads it,
// either word in any letter case, and leaves copies to the print.
Status check_options(const PrinterOptions& options, bool saving) {
    auto width = page_length(options.width, "width");
    if (!width) return failure(width.error());
    auto height = page_length(options.height, "height");
    if (!height) return failure(height.error());
    auto top = margin(options.margin_top, "margin_top");
    if (!top) return failure(top.error());
    auto bottom = margin(options.margin_bottom, "margin_bottom");
    if (!bottom) return failure(bottom.error());
    auto left = margin(options.margin_left, "margin_left");
    if (!left) return failure(left.error());
    auto right = margin(options.margin_right, "margin_right");
    if (!right) return failure(right.error());

    auto zoom = parse_positive_number(options.zoom, "zoom");
    if (!zoom) return failure(zoom.error());
    // Written as these two comparisons so that infinity fails here and NaN
    // is left to the next check.
    if (0.1 > *zoom || *zoom > 5.0) return invalid("zoom must be between 0.1 and 5");
    if (std::isnan(*zoom)) return invalid("zoom must be a finite number");

    if (saving) {
        auto copies = parse_whole_number(options.copies);
        if (!copies) return invalid("copies must be a positive integer");
        if (*copies < 1 || *copies > 100) return invalid("copies must be between 1 and 100");
    }

    const auto is = [&](std::string_view word) {
        return saving ? options.orientation == word
                      : same_word_any_case(options.orientation, word);
    };
    if (!is("Portrait") && !is("Landscape")) {
        return invalid("orientation must be Portrait or Landscape");
    }

    // The page as the converter lays it out: a Landscape page is turned first.
    const bool turned = is("Landscape");
    const double across = turned ? *height : *width;
    const double down = turned ? *width : *height;
    if (*left + *right >= across) {
        return invalid("margin_left and margin_right leave no printable width");
    }
    if (*top + *bottom >= down) {
        return invalid("margin_top and margin_bottom leave no printable height");
    }
    return {};
}

}  // namespace

Status validate_printer_config(const PrinterInfo& printer) {
    // The trimmed name only serves this test; the name itself stays as given.
    if (trim_unicode_whitespace(printer.name).empty()) {
        return invalid("printer name is required");
    }
    return check_options(printer.options, true);
}

Status validate_page_settings(const PrinterOptions& options) {
    return check_options(options, false);
}

}  // namespace korvu
