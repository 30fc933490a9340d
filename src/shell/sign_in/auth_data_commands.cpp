#include "shell/sign_in/auth_data_commands.hpp"

#include <mutex>

#include "core/sign_in_store/data_store.hpp"

namespace korvu::shell {
namespace {

// Sign-ins and sign-outs take turns from the memory update to the end of the
// save, so the last one to update memory is also the last one to write the
// file. The slot's own mutex is still held only to replace the value, so
// get_auth_data never waits for file work.
Status replace_and_save(const AppHandle& app, std::optional<AuthData> value) {
    std::lock_guard turn(*app.state().sign_in_writes);
    StoredData stored{value ? value->laravel_token : std::string()};
    app.state().auth_data->set(std::move(value));
    return save_stored_data(app, std::move(stored));
}

}  // namespace

Status store_auth_data(const AppHandle& app, std::string laravel_token) {
    return replace_and_save(app, AuthData{std::move(laravel_token)});
}

Status logout_auth_data(const AppHandle& app) {
    return replace_and_save(app, std::nullopt);
}

std::optional<AuthData> get_auth_data(const AppHandle& app) {
    return app.state().auth_data->get();
}

}  // namespace korvu::shell
