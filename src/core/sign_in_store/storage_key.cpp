/*
 * Decodes the configured base64 text into the fixed 32-byte key; a decode failure or any other
 * length ends the process.
 */
#include "core/sign_in_store/storage_key.hpp"

#include <algorithm>

#include "core/common/fatal.hpp"
#include "core/encoding/base64.hpp"
#include "core/settings/settings.hpp"

namespace korvu {

StorageKey decode_storage_key() {
    auto bytes = base64_decode(settings::storage_key_text());
    StorageKey key{};
    if (!bytes || bytes->size() != key.size()) fatal("Invalid base64 key");
    // The size check above makes this copy fill the whole key exactly.
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

}  // namespace korvu
