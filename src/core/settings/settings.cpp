/*
 * Reads each deployment setting from its environment variable at call time, falling back to a
 * built-in default. Text settings are taken as written; list settings go through split_list.
 * Numeric settings go through number_setting, which returns the default for malformed input and
 * clamps durations at kLongestDuration. The converter address is derived from the account service
 * address and the platform table's folder.
 */
#include "core/settings/settings.hpp"

#include <charconv>
#include <cstdlib>
#include <optional>

#include "core/platform/platform_paths.hpp"

namespace korvu::settings {
namespace {

constexpr const char* kDefaultStorageKey = "Tq8vRw3NzXk5pLc0HsYd7GfBm2JaUe9WoK4iV6tyQhg=";
constexpr const char* kDefaultAccountService = "https://api.korvu.app";
constexpr const char* kDefaultConnectivityUrls =
    "https://www.google.com/ https://www.cloudflare.com/ https://httpbin.org/status/200";
constexpr const char* kDefaultAllowedOrigins =
    "chrome-extension://pfhdkbanmcejgoilpbkfmahdcjenogib "
    "chrome-extension://ojcmgapekdhnbifkmclgaopjedhbnfka "
    "chrome-extension://kdnahcfpjemobglikfpadmhcgjneobli "
    "chrome-extension://gialnocfhbkejdpmaginobfkdhclepjc "
    "moz-extension://* "
    "http://localhost http://localhost:* https://localhost https://localhost:* "
    "http://127.0.0.1 http://127.0.0.1:* https://127.0.0.1 https://127.0.0.1:*";

constexpr const char* kDefaultGoogleAuthEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
constexpr const char* kDefaultChromeStorePage =
    "https://chromewebstore.google.com/detail/kdnahcfpjemobglikfpadmhcgjneobli";
constexpr const char* kDefaultEdgeStorePage =
    "https://microsoftedge.microsoft.com/addons/detail/gialnocfhbkejdpmaginobfkdhclepjc";
constexpr const char* kDefaultFirefoxStorePage =
    "https://addons.mozilla.org/firefox/addon/korvu-print/";

// A variable that is set but empty yields the empty string, not the fallback.
std::string text_setting(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : fallback;
}

// A whole number of at least `least` from the environment, else `fallback`.
// With `most`, a number above it, also one too large for `Number`, is taken as
// `most`.
template <class Number>
Number number_setting(const char* name, Number fallback, Number least,
                      std::optional<Number> most = std::nullopt) {
    const char* value = std::getenv(name);
    if (value == nullptr) return fallback;
    Number parsed = 0;
    // from_chars must consume the whole text. "12ms", " 12" and "+12" all stop early and give the
    // fallback. Empty text passes this check but fails below with invalid_argument.
    const char* end = value + std::char_traits<char>::length(value);
    auto [ptr, error] = std::from_chars(value, end, parsed);
    if (ptr != end) return fallback;
    // Out of range with no sign in front: only digits, a number too large.
    if (error == std::errc::result_out_of_range && most && *value != '-') return *most;
    // Negatives and values below least give the fallback, not least. For example, "0" with least 1
    // keeps the default.
    if (error != std::errc() || parsed < least) return fallback;
    // With most at kLongestDuration: "3000000000" parses as long long and clamps here to
    // 2147483647. "99999999999999999999" overflows and clamps at the check above.
    // "-99999999999999999999" returns the fallback.
    if (most && parsed > *most) return *most;
    return parsed;
}

// `least`: the smallest value taken; a deadline of 0 ms would end every run at once.
std::chrono::milliseconds duration_setting(const char* name, long long fallback,
                                           long long least = 0) {
    return std::chrono::milliseconds(
        number_setting<long long>(name, fallback, least, kLongestDuration.count()));
}

// No upper bound is passed, so an overflowing count gives the fallback. For size_t, "-1" is not
// accepted by from_chars and also gives the fallback.
std::size_t count_setting(const char* name, std::size_t fallback) {
    return number_setting<std::size_t>(name, fallback, 1);
}

}  // namespace

// Every comma, space, tab, CR or LF ends an entry. Runs of them, and leading or trailing ones,
// leave no empty entries; for example, "a, b,,c " gives a, b and c.
std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> entries;
    std::string current;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!current.empty()) entries.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) entries.push_back(std::move(current));
    return entries;
}

std::string storage_key_text() {
    return text_setting("KORVU_STORAGE_KEY", kDefaultStorageKey);
}

std::vector<std::string> connectivity_urls() {
    return split_list(text_setting("KORVU_CONNECTIVITY_URLS", kDefaultConnectivityUrls));
}

std::string account_service_url() {
    return text_setting("KORVU_ACCOUNT_SERVICE_URL", kDefaultAccountService);
}

std::string converter_download_url() {
    // The default is rebuilt on every call from account_service_url(). Setting
    // KORVU_ACCOUNT_SERVICE_URL therefore also moves the download address, unless
    // KORVU_CONVERTER_URL is set.
    const std::string folder(platform::current_table().converter_folder);
    return text_setting("KORVU_CONVERTER_URL", account_service_url() + "/downloads/wkhtmltopdf/" +
                                                   folder + "/wkhtmltopdf");
}

std::string converter_sha256() {
    return text_setting("KORVU_CONVERTER_SHA256", "");
}

std::chrono::milliseconds http_connect_timeout() {
    return duration_setting("KORVU_HTTP_CONNECT_TIMEOUT_MS", 10'000);
}

std::chrono::milliseconds http_total_timeout() {
    return duration_setting("KORVU_HTTP_TOTAL_TIMEOUT_MS", 30'000);
}

// least is 1 here and for the print system and WebSocket write time-outs, so 0 keeps their
// defaults. The other durations accept 0.
std::chrono::milliseconds converter_timeout() {
    return duration_setting(kConverterTimeoutSetting, 120'000, 1);
}

std::chrono::milliseconds print_system_timeout() {
    return duration_setting(kPrintSystemTimeoutSetting, 15'000, 1);
}

std::chrono::milliseconds save_lock_timeout() {
    return duration_setting(kSaveLockTimeoutSetting, 10'000);
}

std::chrono::milliseconds oauth_callback_wait() {
    return duration_setting("KORVU_OAUTH_CALLBACK_WAIT_MS", 60'000);
}

std::chrono::milliseconds sign_in_timeout() {
    return duration_setting("KORVU_SIGN_IN_TIMEOUT_MS", 30'000);
}

std::size_t ws_max_connections() {
    return count_setting("KORVU_WS_MAX_CONNECTIONS", 64);
}

std::chrono::milliseconds ws_write_timeout() {
    return duration_setting("KORVU_WS_WRITE_TIMEOUT_MS", 30'000, 1);
}

std::vector<std::string> allowed_origins() {
    return split_list(text_setting("KORVU_ALLOWED_ORIGINS", kDefaultAllowedOrigins));
}

std::string google_client_id() {
    return text_setting("KORVU_GOOGLE_CLIENT_ID", "");
}

std::string google_auth_endpoint() {
    return text_setting("KORVU_GOOGLE_AUTH_ENDPOINT", kDefaultGoogleAuthEndpoint);
}

ExtensionStorePages extension_store_pages() {
    return {text_setting("KORVU_EXTENSION_STORE_CHROME_URL", kDefaultChromeStorePage),
            text_setting("KORVU_EXTENSION_STORE_EDGE_URL", kDefaultEdgeStorePage),
            text_setting("KORVU_EXTENSION_STORE_FIREFOX_URL", kDefaultFirefoxStorePage)};
}

}  // namespace korvu::settings
