#include "core/printing/print_targets.hpp"

#include <algorithm>

#include "core/common/utf8.hpp"
#include "core/config_store/number_parsing.hpp"
#include "core/config_store/printer_config_store.hpp"

namespace korvu {
namespace {

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Whether `text` holds white space or a control character; bytes that are not
// UTF-8 are left to the converter, which refuses them.
bool holds_blank_or_control(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        const auto c = next_code_point(text, pos);
        if (c && (is_control(*c) || is_unicode_whitespace(*c))) return true;
    }
    return false;
}

}  // namespace

Result<std::vector<PrinterInfo>> choose_print_targets(const AppHandle& app,
                                                      std::vector<PrinterInfo> requested) {
    if (!requested.empty()) return requested;
    std::vector<PrinterInfo> configured = get_configured_printers(app);
    if (configured.empty()) return failure("No printers are configured or available.");
    auto chosen = std::ranges::find_if(configured, &PrinterInfo::is_default);
    if (chosen == configured.end()) chosen = configured.begin();
    return std::vector<PrinterInfo>{std::move(*chosen)};
}

Status check_page_size_texts(const std::vector<PrinterInfo>& targets) {
    for (const PrinterInfo& target : targets) {
        if (holds_blank_or_control(target.options.width)) {
            return failure(not_a_number_message("width"));
        }
        if (holds_blank_or_control(target.options.height)) {
            return failure(not_a_number_message("height"));
        }
    }
    return {};
}

}  // namespace korvu
