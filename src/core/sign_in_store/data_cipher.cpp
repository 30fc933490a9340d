/*
 * Encrypts and decrypts stored data with AES-256-GCM through OpenSSL, decoding the key with
 * decode_storage_key on each call. encrypt_data returns a raw random nonce and the ciphertext with
 * the tag appended. decrypt_data takes both as base64, checks their sizes, and returns the
 * plaintext only when the tag verifies.
 */
#include "core/sign_in_store/data_cipher.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "core/encoding/base64.hpp"
#include "core/sign_in_store/storage_key.hpp"

namespace korvu {
namespace {

// Frees the context on every return path, each early failure included.
struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

unsigned char* bytes(std::string& text) {
    return reinterpret_cast<unsigned char*>(text.data());
}
const unsigned char* bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

Result<EncryptedData> encrypt_data(std::string_view plaintext) {
    const StorageKey key = decode_storage_key();
    EncryptedData result;
    // RAND_bytes draws from OpenSSL's per-thread generator, seeded and reseeded
    // from the operating system's random source.
    result.nonce.resize(kNonceSize);
    if (RAND_bytes(bytes(result.nonce), static_cast<int>(kNonceSize)) != 1) {
        return failure("failed to draw a random nonce");
    }

    Context context(EVP_CIPHER_CTX_new());
    if (!context) return failure("failed to create a cipher context");
    // Order matters: the cipher first, then the nonce length, then key and nonce, because GCM's
    // nonce length must be set before the nonce is loaded.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), bytes(result.nonce)) != 1) {
        return failure("failed to start the encryption");
    }

    // One buffer holds the body followed by the tag. GCM adds no padding, so the body is exactly
    // as long as the plaintext and the whole buffer is plaintext.size() + kTagSize bytes.
    result.cipher.resize(plaintext.size() + kTagSize);
    int length = 0;
    // An empty plaintext skips the update, leaving length at 0, so the result is the tag alone.
    if (!plaintext.empty() &&
        EVP_EncryptUpdate(context.get(), bytes(result.cipher), &length, bytes(plaintext),
                          static_cast<int>(plaintext.size())) != 1) {
        return failure("failed to encrypt");
    }
    int final_length = 0;
    // The size check confirms the body filled exactly its share of the buffer before the tag is
    // written right after it.
    if (EVP_EncryptFinal_ex(context.get(), bytes(result.cipher) + length, &final_length) != 1 ||
        static_cast<size_t>(length + final_length) != plaintext.size() ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                            bytes(result.cipher) + plaintext.size()) != 1) {
        return failure("failed to encrypt");
    }
    return result;
}

Result<std::string> decrypt_data(std::string_view cipher_text, std::string_view nonce_text) {
    auto cipher = base64_decode(cipher_text);
    if (!cipher) return failure("cipher is not valid base64");
    auto nonce = base64_decode(nonce_text);
    if (!nonce) return failure("nonce is not valid base64");
    // Both sizes are checked before the key is decoded or a context is made.
    if (nonce->size() != kNonceSize) return failure("nonce is not 12 bytes");
    if (cipher->size() < kTagSize) return failure("cipher is shorter than its tag");

    const StorageKey key = decode_storage_key();
    const size_t body_size = cipher->size() - kTagSize;
    Context context(EVP_CIPHER_CTX_new());
    if (!context) return failure("failed to create a cipher context");
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), bytes(*nonce)) != 1) {
        return failure("failed to start the decryption");
    }

    std::string plaintext(body_size, '\0');
    int length = 0;
    // The body is decrypted into plaintext before authentication, but it is returned only after
    // the tag check below passes.
    if (body_size > 0 && EVP_DecryptUpdate(context.get(), bytes(plaintext), &length, bytes(*cipher),
                                           static_cast<int>(body_size)) != 1) {
        return failure("failed to decrypt");
    }
    // The tag check: OpenSSL compares the tags in constant time.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize,
                            bytes(*cipher) + body_size) != 1) {
        return failure("failed to decrypt");
    }
    int final_length = 0;
    // A wrong key, nonce or tag, or an altered body, all fail here with the same message.
    if (EVP_DecryptFinal_ex(context.get(), bytes(plaintext) + length, &final_length) != 1) {
        return failure("authentication tag does not match");
    }
    plaintext.resize(static_cast<size_t>(length + final_length));
    return plaintext;
}

}  // namespace korvu
