#pragma once

#include <filesystem>
#include <optional>

#include "core/app/app_handle.hpp"
#include "core/common/result.hpp"
#include "core/sign_in_store/stored_data.hpp"

namespace korvu {

// <configuration folder>/korvu-zrb/data_store.json. Without a home folder the
// process ends with the fatal error "failed to get config dir".
std::filesystem::path data_store_path(const AppHandle& app);

// Encrypts the data with a fresh nonce and replaces data_store.json with
// {"cipher", "nonce"} in the two-space layout. The file is replaced atomically:
// a reader or a crash sees the old or the new file. When the folder or the
// file cannot be written it answers "Unable to save the sign-in: the folder
// <folder> cannot be written (<the system's error text>)".
Status save_stored_data(const AppHandle& app, StoredData data);

// The stored data, or nothing when the file is missing, unreadable, not the
// expected JSON, not valid base64, fails its tag check (changed, or made under
// another key), or does not decrypt to a readable record. Never reports why.
std::optional<StoredData> load_stored_data(const AppHandle& app);

}  // namespace korvu
