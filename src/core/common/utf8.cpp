/*
 * Decodes UTF-8 strictly: valid_sequence_length checks one sequence or measures its maximal
 * invalid subpart, decode_at reads a checked sequence, and the public functions step through text
 * with them to yield code points, replace invalid parts with U+FFFD, or trim Unicode white space.
 */
#include "core/common/utf8.hpp"

#include <cstdint>

namespace korvu {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the valid sequence starting at `pos`, or 0 with `invalid_length` set
// to the size of the maximal invalid subpart to replace.
size_t valid_sequence_length(std::string_view bytes, size_t pos, size_t& invalid_length) {
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(pos);
    const size_t available = bytes.size() - pos;
    invalid_length = 1;
    if (lead < 0x80) return 1;

    size_t width = 0;
    // The narrowed second-byte ranges reject overlong forms after E0 and F0, surrogates after ED
    // and values past U+10FFFF after F4.
    unsigned char second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        width = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        width = 3;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        width = 4;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        // Leads 80..C1 and F5..FF never start a sequence: a stray continuation byte, an overlong
        // two-byte lead, or a value out of range.
        return 0;
    }

    for (size_t i = 1; i < width; ++i) {
        if (i >= available) {
            invalid_length = i;
            return 0;
        }
        const unsigned char byte = at(pos + i);
        const bool ok =
            i == 1 ? (byte >= second_low && byte <= second_high) : is_continuation(byte);
        // invalid_length counts the lead and the good bytes before the failure: E2 82 41 gives 2,
        // and 41 is then read as its own character.
        if (!ok) {
            invalid_length = i;
            return 0;
        }
    }
    return width;
}

// Decodes the valid UTF-8 sequence at `pos` (already known to be valid).
char32_t decode_at(std::string_view text, size_t pos, size_t length) {
    const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (length == 1) return at(pos);
    // 0xFF >> (length + 1) keeps the lead's payload bits, 0x1F, 0x0F or 0x07; C3 A9 gives (0x03 <<
    // 6) | 0x29 = 0xE9.
    char32_t value = at(pos) & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) value = (value << 6) | (at(pos + i) & 0x3F);
    return value;
}

}  // namespace

bool is_unicode_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::optional<char32_t> next_code_point(std::string_view text, size_t& pos) {
    size_t invalid_length = 0;
    const size_t length = valid_sequence_length(text, pos, invalid_length);
    if (length == 0) {
        pos += invalid_length;
        return std::nullopt;
    }
    const char32_t value = decode_at(text, pos, length);
    pos += length;
    return value;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t invalid_length = 0;
        const size_t length = valid_sequence_length(bytes, pos, invalid_length);
        if (length > 0) {
            out.append(bytes.substr(pos, length));
            pos += length;
        } else {
            // One U+FFFD per invalid subpart, so E2 82 41 becomes U+FFFD then A.
            out.append(kReplacement);
            pos += invalid_length;
        }
    }
    return out;
}

std::string display_path(const std::filesystem::path& path) {
    return utf8_lossy(path.native());
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    // Walk forward over leading white space.
    size_t begin = 0;
    while (begin < text.size()) {
        size_t invalid_length = 0;
        const size_t length = valid_sequence_length(text, begin, invalid_length);
        // Invalid bytes count as non-white-space and stop the walk.
        if (length == 0 || !is_unicode_whitespace(decode_at(text, begin, length))) break;
        begin += length;
    }
    // Walk backward: find the start of each last character.
    size_t end = text.size();
    while (end > begin) {
        // Backs up over continuation bytes, but not past begin, to the last character's start;
        // unless that span is exactly one valid white-space sequence, trimming stops.
        size_t start = end - 1;
        while (start > begin && is_continuation(static_cast<unsigned char>(text[start]))) --start;
        size_t invalid_length = 0;
        const size_t length = valid_sequence_length(text, start, invalid_length);
        if (length != end - start || !is_unicode_whitespace(decode_at(text, start, length))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace korvu
