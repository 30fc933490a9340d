/*
 * Sends HEAD requests through one HttpClient to each configured address in turn and stops at the
 * first 2xx answer. Otherwise it fails with only the most recent error.
 */
#include "shell/converter_setup/connectivity_check.hpp"

#include <string>

#include "core/settings/settings.hpp"
#include "shell/converter_setup/http_client.hpp"
#include "shell/converter_setup/http_status_text.hpp"

namespace korvu::converter_setup {

Status check_internet_connection() {
    auto client = HttpClient::create();
    if (!client) return failure("Failed to create HTTP client: " + client.error());

    // Each failing address overwrites this, so only the last address's reason is reported. An
    // empty list leaves it empty.
    std::string last_error;
    for (const std::string& url : settings::connectivity_urls()) {
        auto answer = client->head(url);
        if (!answer) {
            last_error = "Failed to connect to " + url + ": " + answer.error();
            continue;
        }
        // Any other status, such as a 3xx redirect or a 404, counts as a failure and the loop
        // moves on.
        if (answer->status >= 200 && answer->status <= 299) return {};
        last_error = "HTTP " + http_status_text(answer->status) + " from " + url;
    }
    return failure("No internet connectivity detected. Last error: " + last_error);
}

}  // namespace korvu::converter_setup
