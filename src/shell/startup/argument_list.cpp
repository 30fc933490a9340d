#include "shell/startup/argument_list.hpp"

#include <cstdint>
#include <cstdio>

#include "core/common/utf8.hpp"

namespace korvu::shell {
namespace {

// Decodes the code point at `pos` of valid UTF-8 text and advances `pos`.
char32_t next_code_point(const std::string& text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t value = width == 1   ? lead
                     : width == 2 ? lead & 0x1F
                     : width == 3 ? lead & 0x0F
                                  : lead & 0x07;
    for (std::size_t i = 1; i < width && pos + i < text.size(); ++i) {
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    pos += width;
    return value;
}

bool in(char32_t c, char32_t low, char32_t high) {
    return c >= low && c <= high;
}

// Characters shown escaped: controls, separators other than the blank, format
// characters, combining marks, private-use characters and noncharacters.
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
    if (in(c, 0xE000, 0xF8FF) || in(c, 0xFDD0, 0xFDEF) || (c & 0xFFFE) == 0xFFFE ||
        in(c, 0xE0000, 0xE0FFF) || c >= 0xF0000) {
        return true;
    }
    return false;
}

void append_quoted(std::string& out, const std::string& text) {
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t c = next_code_point(text, pos);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (shown_escaped(c)) {
                    char escaped[16];
                    std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out.append(text, start, pos - start);
                }
        }
    }
    out.push_back('"');
}

}  // namespace

std::vector<std::string> collect_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.push_back(utf8_lossy(argv[i]));
    return arguments;
}

std::string quoted_argument_list(const std::vector<std::string>& arguments) {
    std::string out = "[";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) out += ", ";
        append_quoted(out, arguments[i]);
    }
    out += "]";
    return out;
}

}  // namespace korvu::shell
