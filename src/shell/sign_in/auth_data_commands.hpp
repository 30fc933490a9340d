#pragma once

#include <optional>
#include <string>

#include "core/app/app_handle.hpp"
#include "core/common/result.hpp"
#include "core/sign_in_store/app_state.hpp"

namespace korvu::shell {

// Signs the user in: puts an AuthData with `laravel_token` into the state,
// then saves it to data_store.json. The token is not judged; the empty text is
// stored like any other. A failed save answers its text; the state keeps the
// new token.
Status store_auth_data(const AppHandle& app, std::string laravel_token);

// Signs the user out: empties the state, then saves a record with the empty
// token (the data store is overwritten, never removed). A failed save answers
// its text; the state stays empty.
Status logout_auth_data(const AppHandle& app);

// A copy of the current sign-in data, or nothing.
std::optional<AuthData> get_auth_data(const AppHandle& app);

}  // namespace korvu::shell
