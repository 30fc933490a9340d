#pragma once

#include "core/app/app_handle.hpp"

namespace korvu::shell {

// Puts the stored sign-in data back into the application state. A data store
// that is missing or cannot be read or decrypted leaves the state as it is.
void restore_auth_state(const AppHandle& app);

}  // namespace korvu::shell
