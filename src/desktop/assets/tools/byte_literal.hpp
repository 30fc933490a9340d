#pragma once

// Writes bytes as C++ string literals for generated sources: compilers read a
// long literal far faster than a list of numbers. Octal escapes always take
// three digits, so a following digit is never read as part of an escape.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>

namespace korvu::desktop::tools {

// `"..."\n` pieces of at most `per_line` input bytes each; an empty input is `""`.
inline std::string byte_literal(std::span<const std::uint8_t> bytes, std::size_t per_line = 96) {
    std::string out;
    out.reserve(bytes.size() * 2 + bytes.size() / per_line * 4 + 4);
    if (bytes.empty()) return "\"\"";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % per_line == 0) out += i == 0 ? "\"" : "\"\n    \"";
        const std::uint8_t b = bytes[i];
        if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\' && b != '?') {
            out += static_cast<char>(b);
        } else {
            out += '\\';
            out += static_cast<char>('0' + (b >> 6));
            out += static_cast<char>('0' + ((b >> 3) & 7));
            out += static_cast<char>('0' + (b & 7));
        }
    }
    out += '"';
    return out;
}

// Replaces `path` with `text` only when it differs, so an unchanged generated
// source keeps its time stamp and nothing that depends on it is rebuilt.
inline bool write_if_changed(const std::string& path, const std::string& text) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == text) return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

inline bool read_file(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace korvu::desktop::tools
