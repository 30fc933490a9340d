#pragma once

#include <string>

namespace korvu::desktop {

// The script that defines window.__KORVU_SETTINGS__, the read-only settings
// object of the page: { accountServiceUrl, googleClientId, googleAuthEndpoint,
// oauthCallbackWaitMs, signInTimeoutMs, extensionStorePages: { chrome, edge,
// firefox } }, read from the settings now (the two waits as numbers of ms).
std::string page_settings_script();

}  // namespace korvu::desktop
