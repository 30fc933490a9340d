#pragma once

#include <string>
#include <string_view>

#include "core/common/result.hpp"

namespace korvu {

// One AES-256-GCM encryption: the 12-byte nonce it used, and the ciphertext
// followed by its 16-byte tag.
struct EncryptedData {
    std::string nonce;
    std::string cipher;
};

inline constexpr size_t kNonceSize = 12;
inline constexpr size_t kTagSize = 16;

// Encrypts `plaintext` under the storage key with a fresh random nonce and no
// associated data. Fails only when the crypto library does.
Result<EncryptedData> encrypt_data(std::string_view plaintext);

// Decodes the base64 "cipher" and "nonce" texts and decrypts them under the
// storage key: a failure unless both are strict base64, the nonce is 12 bytes,
// the cipher holds at least its tag, and the tag matches.
Result<std::string> decrypt_data(std::string_view cipher_text, std::string_view nonce_text);

}  // namespace korvu
