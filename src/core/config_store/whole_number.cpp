/*
 * Reads a copies text as an unsigned 32-bit whole number, accumulating digits in 64-bit
 * arithmetic.
 */
#include "core/config_store/whole_number.hpp"

namespace korvu {

std::optional<uint32_t> parse_whole_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so the value never wraps: "4294967296" fails at its last
        // digit.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace korvu
