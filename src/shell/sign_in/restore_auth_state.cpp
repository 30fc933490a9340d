/*
 * Loads the stored sign-in record and puts its token into the state as AuthData, even an empty
 * one.
 */
#include "shell/sign_in/restore_auth_state.hpp"

#include "core/sign_in_store/app_state.hpp"
#include "core/sign_in_store/data_store.hpp"

namespace korvu::shell {

void restore_auth_state(const AppHandle& app) {
    auto stored = load_stored_data(app);
    if (!stored) return;
    app.state().auth_data->set(AuthData{stored->laravel_token});
}

}  // namespace korvu::shell
