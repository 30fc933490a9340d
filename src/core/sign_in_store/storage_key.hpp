#pragma once

#include <array>
#include <cstdint>

namespace korvu {

using StorageKey = std::array<uint8_t, 32>;

// The AES-256 key of data_store.json: the base64 text of the KORVU_STORAGE_KEY
// setting, decoded at each use. A text that is not strict standard base64 of
// exactly 32 bytes ends the process with the fatal error "Invalid base64 key".
StorageKey decode_storage_key();

}  // namespace korvu
