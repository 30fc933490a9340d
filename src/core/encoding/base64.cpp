/*
 * Encodes and decodes standard base64, with the "+" and "/" alphabet and "=" padding. Encoding
 * packs every three bytes into a 24-bit group and writes it as four characters, then pads a last
 * one or two bytes. Decoding strips trailing padding, shifts six bits per character into a buffer
 * and emits each completed byte.
 */
#include "core/encoding/base64.hpp"

#include <cstdint>

namespace korvu {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string text;
    // Four characters per started group of three bytes: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = (static_cast<uint8_t>(bytes[i]) << 16) |
                               (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                               static_cast<uint8_t>(bytes[i + 2]);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    const size_t rest = bytes.size() - i;
    // One leftover byte gives two characters: "M" (0x4D) becomes group 0x4D0000, indices 19 and
    // 16, so "TQ==".
    if (rest == 1) {
        const uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += "==";
    } else if (rest == 2) {
        const uint32_t group =
            (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += '=';
    }
    return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
    // Unpadded text, such as "TQ", fails here.
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    // Only the last two characters count as padding; an "=" further in stays in `data` and fails
    // there.
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    const std::string_view data = text.substr(0, text.size() - padding);

    std::string bytes;
    bytes.reserve(data.size() / 4 * 3 + 2);
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : data) {
        const int value = sextet(c);
        if (value < 0) return std::nullopt;  // "=" inside, white space, other alphabets
        buffer = (buffer << 6) | static_cast<uint32_t>(value);
        bits += 6;
        // Two characters give 12 bits: one byte goes out and 4 bits wait for the next character.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    // What is left are the unused low bits of the last data character: 4 bits
    // before "==", 2 before "=". An encoder always leaves them 0.
    if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
    return bytes;
}

}  // namespace korvu
