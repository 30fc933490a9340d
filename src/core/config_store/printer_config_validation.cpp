#include "core/config_store/printer_config_validation.hpp"

#include "core/common/utf8.hpp"
#include "core/config_store/number_parsing.hpp"
#include "core/config_store/whole_number.hpp"

namespace korvu {
namespace {

constexpr const char* kPrefix = "Invalid printer configuration: ";

std::unexpected<std::string> invalid(std::string_view rule) {
    return failure(std::string(kPrefix) + std::string(rule));
}

}  // namespace

Status validate_printer_config(const PrinterInfo& printer) {
    // The trimmed name only serves this test; the name itself stays as given.
    if (trim_unicode_whitespace(printer.name).empty()) {
        return invalid("printer name is required");
    }

    const PrinterOptions& options = printer.options;
    if (auto width = parse_positive_number(options.width, "width"); !width) {
        return failure(width.error());
    }
    if (auto height = parse_positive_number(options.height, "height"); !height) {
        return failure(height.error());
    }
    const std::pair<const std::string&, const char*> margins[] = {
        {options.margin_top, "margin_top"},
        {options.margin_bottom, "margin_bottom"},
        {options.margin_left, "margin_left"},
        {options.margin_right, "margin_right"},
    };
    for (const auto& [text, key] : margins) {
        if (auto margin = parse_non_negative_number(text, key); !margin) {
            return failure(margin.error());
        }
    }

    auto zoom = parse_positive_number(options.zoom, "zoom");
    if (!zoom) return failure(zoom.error());
    // Written as these two comparisons so that NaN passes and infinity fails.
    if (0.1 > *zoom || *zoom > 5.0) return invalid("zoom must be between 0.1 and 5");

    auto copies = parse_whole_number(options.copies);
    if (!copies) return invalid("copies must be a positive integer");
    if (*copies < 1 || *copies > 100) return invalid("copies must be between 1 and 100");

    if (options.orientation != "Portrait" && options.orientation != "Landscape") {
        return invalid("orientation must be Portrait or Landscape");
    }
    return {};
}

}  // namespace korvu
