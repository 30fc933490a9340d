#include "desktop/window/page_scripts.hpp"

#include <nlohmann/json.hpp>

#include "core/settings/settings.hpp"

namespace korvu::desktop {

std::string page_settings_script() {
    const auto stores = settings::extension_store_pages();
    nlohmann::ordered_json object = {
        {"accountServiceUrl", settings::account_service_url()},
        {"googleClientId", settings::google_client_id()},
        {"googleAuthEndpoint", settings::google_auth_endpoint()},
        {"oauthCallbackWaitMs", settings::oauth_callback_wait().count()},
        {"signInTimeoutMs", settings::sign_in_timeout().count()},
        {"extensionStorePages",
         {{"chrome", stores.chrome}, {"edge", stores.edge}, {"firefox", stores.firefox}}},
    };
    // The values reach the page as one JSON string literal that the page parses,
    // so no setting's text can end or change the script.
    const std::string json = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "(function () {\n"
           "  const settings = JSON.parse(" +
           nlohmann::json(json).dump() +
           ");\n"
           "  Object.freeze(settings.extensionStorePages);\n"
           "  Object.defineProperty(window, '__KORVU_SETTINGS__', {\n"
           "    value: Object.freeze(settings), writable: false, configurable: false,\n"
           "  });\n"
           "})();\n";
}

}  // namespace korvu::desktop
