/*
 * Computes SHA-256 through OpenSSL's one-shot EVP_Digest and renders it as lower-case hex; a
 * failing digest ends the process through fatal instead of returning. sha256_matches compares that
 * hex with a pin after trimming whitespace around it and lower-casing it.
 */
#include "shell/converter_setup/sha256_digest.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

#include "core/common/fatal.hpp"

namespace korvu::converter_setup {

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        fatal("SHA-256 digest failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: the byte 0xa7 becomes "a7".
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 0x0f]);
    }
    return text;
}

bool sha256_matches(std::string_view bytes, std::string_view pin) {
    while (!pin.empty() && std::isspace(static_cast<unsigned char>(pin.front()))) {
        pin.remove_prefix(1);
    }
    while (!pin.empty() && std::isspace(static_cast<unsigned char>(pin.back()))) {
        pin.remove_suffix(1);
    }
    const std::string actual = sha256_hex(bytes);
    // The lengths must match too, so a pin of 63 digits, or an empty pin, never matches.
    return std::ranges::equal(actual, pin, [](char a, char b) {
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace korvu::converter_setup
