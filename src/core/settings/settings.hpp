#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace korvu::settings {

// Settings a deployment may change. Each has a built-in default and is
// overridden by its KORVU_* environment variable, read at each call (nothing is
// cached). Lists are separated by commas or white space.

// The longest duration a *_MS setting takes, about 24.8 days: the longest wait
// a poll() time-out and the page's timers (setTimeout) hold. A larger number,
// also one too large for any integer, is taken as this; waits computed from a
// clock reading overflow far beyond it.
inline constexpr std::chrono::milliseconds kLongestDuration{2'147'483'647};

// KORVU_STORAGE_KEY: base64 text of the 32-byte AES-256 key of data_store.json.
std::string storage_key_text();

// KORVU_CONNECTIVITY_URLS: the addresses probed, in order, for internet access.
std::vector<std::string> connectivity_urls();

// KORVU_CONVERTER_URL: where the converter is downloaded from.
std::string converter_download_url();

// KORVU_CONVERTER_SHA256: the SHA-256 (hex) the downloaded converter must have;
// empty by default, which refuses every download.
std::string converter_sha256();

// KORVU_HTTP_CONNECT_TIMEOUT_MS and KORVU_HTTP_TOTAL_TIMEOUT_MS: time-outs of
// the converter setup's HTTP requests.
std::chrono::milliseconds http_connect_timeout();
std::chrono::milliseconds http_total_timeout();

// KORVU_CONVERTER_TIMEOUT_MS (default 120000): how long one wkhtmltopdf run
// may take; KORVU_PRINT_SYSTEM_TIMEOUT_MS (default 15000): how long each
// `lpstat` and `lp` run may take. A run still going then is killed with its
// children. A value that is not a whole number of at least 1 leaves the default.
std::chrono::milliseconds converter_timeout();
std::chrono::milliseconds print_system_timeout();

// Names of the two settings above, for texts that tell which one stopped a run.
inline constexpr const char* kConverterTimeoutSetting = "KORVU_CONVERTER_TIMEOUT_MS";
inline constexpr const char* kPrintSystemTimeoutSetting = "KORVU_PRINT_SYSTEM_TIMEOUT_MS";

// KORVU_SAVE_LOCK_TIMEOUT_MS (default 10000): how long a save of a data file
// waits for its save lock, which another save (of this process or another
// one, perhaps stopped) holds; the save then fails. 0 tries the lock once.
std::chrono::milliseconds save_lock_timeout();
inline constexpr const char* kSaveLockTimeoutSetting = "KORVU_SAVE_LOCK_TIMEOUT_MS";

// KORVU_OAUTH_CALLBACK_WAIT_MS: how long a Google sign-in waits for the
// browser's redirect (default 60000): the callback server then gives up and
// frees its port, and the page waits as long.
std::chrono::milliseconds oauth_callback_wait();

// KORVU_SIGN_IN_TIMEOUT_MS: how long the page waits for the account service's
// answer to a sign-in request before it gives up (default 30000).
std::chrono::milliseconds sign_in_timeout();

// KORVU_ALLOWED_ORIGINS: the Origin patterns the WebSocket server accepts. A
// pattern is an exact origin, or ends in "*" to accept any rest (a port, an
// extension id).
std::vector<std::string> allowed_origins();

// KORVU_WS_MAX_CONNECTIONS: how many connections the WebSocket server serves
// at once (default 64); a connection beyond them is closed at once. A value
// that is not a whole number of at least 1 leaves the default.
std::size_t ws_max_connections();

// KORVU_WS_WRITE_TIMEOUT_MS: how long the WebSocket server waits for a peer
// that takes no byte of a reply waiting for it before it closes the connection
// (default 30000). A value that is not a whole number of at least 1 leaves the
// default.
std::chrono::milliseconds ws_write_timeout();

// KORVU_ACCOUNT_SERVICE_URL: the vendor's account service.
std::string account_service_url();

// KORVU_GOOGLE_CLIENT_ID: the application's Google OAuth client identifier,
// which the web user interface puts in the authorization address; empty by default.
std::string google_client_id();

// KORVU_GOOGLE_AUTH_ENDPOINT: Google's OAuth 2.0 authorization endpoint.
std::string google_auth_endpoint();

// KORVU_EXTENSION_STORE_CHROME_URL, KORVU_EXTENSION_STORE_EDGE_URL,
// KORVU_EXTENSION_STORE_FIREFOX_URL: the companion extension's store pages.
struct ExtensionStorePages {
    std::string chrome;
    std::string edge;
    std::string firefox;
};
ExtensionStorePages extension_store_pages();

// Splits a list setting at commas and white space, dropping empty entries.
std::vector<std::string> split_list(const std::string& text);

}  // namespace korvu::settings
