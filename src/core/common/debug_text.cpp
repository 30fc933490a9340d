/*
 * Renders text for diagnostics: quoted_debug_text decodes code point by code point and escapes
 * what would not print, while printable and printable_clipped work per byte, masking control
 * bytes, the latter after cutting at a character count.
 */
#include "core/common/debug_text.hpp"

#include <cstdio>

#include "core/common/utf8.hpp"

namespace korvu {
namespace {

bool in(char32_t c, char32_t low, char32_t high) {
    return c >= low && c <= high;
}

// (c & 0xFFFE) == 0xFFFE matches the last two code points of every plane, such as 0xFFFE and
// 0x1FFFF; c >= 0xF0000 covers the two top private-use planes.
bool shown_escaped(char32_t c) {
    if (c < 0x20 || in(c, 0x7F, 0x9F)) return true;
    if (c == 0xA0 || c == 0xAD || c == 0x1680 || in(c, 0x2000, 0x200F) || in(c, 0x2028, 0x202F) ||
        in(c, 0x205F, 0x206F) || c == 0x3000 || c == 0xFEFF || in(c, 0xFFF9, 0xFFFB)) {
        return true;
    }
    if (in(c, 0x0300, 0x036F) || in(c, 0x1AB0, 0x1AFF) || in(c, 0x1DC0, 0x1DFF) ||
        in(c, 0x20D0, 0x20FF) || in(c, 0xFE00, 0xFE0F) || in(c, 0xFE20, 0xFE2F)) {
        return true;
    }
    return in(c, 0xE000, 0xF8FF) || in(c, 0xFDD0, 0xFDEF) || (c & 0xFFFE) == 0xFFFE ||
           in(c, 0xE0000, 0xE0FFF) || c >= 0xF0000;
}

}  // namespace

std::string quoted_debug_text(std::string_view text) {
    std::string out = "\"";
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        const auto code = next_code_point(text, pos);
        // Invalid bytes are copied raw, one maximal invalid subpart at a time, and pos still
        // advances.
        if (!code) {
            out.append(text.substr(start, pos - start));
            continue;
        }
        switch (*code) {
            case U'\0':
                out += "\\0";
                break;
            case U'\t':
                out += "\\t";
                break;
            case U'\r':
                out += "\\r";
                break;
            case U'\n':
                out += "\\n";
                break;
            case U'\\':
                out += "\\\\";
                break;
            case U'"':
                out += "\\\"";
                break;
            default:
                if (shown_escaped(*code)) {
                    char escaped[16];
                    std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(*code));
                    out += escaped;
                } else {
                    out.append(text.substr(start, pos - start));
                }
        }
    }
    out += '"';
    return out;
}

std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = '?';
    }
    return out;
}

std::string printable_clipped(std::string_view text, std::size_t max_chars) {
    std::size_t end = 0;
    // Each step passes one character or invalid subpart: max_chars 3 on "héllo" leaves end at 4,
    // after h, the two-byte é and l.
    for (std::size_t chars = 0; chars < max_chars && end < text.size(); ++chars) {
        (void)next_code_point(text, end);
    }
    if (end >= text.size()) return printable(text);
    return printable(text.substr(0, end)) + "… (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace korvu
