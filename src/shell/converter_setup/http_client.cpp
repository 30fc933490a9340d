/*
 * Wraps one libcurl easy handle. Each request resets it, applies the protocol limits, the redirect
 * cap and the time-outs from settings, and streams headers and body into a Transfer through two C
 * callbacks. Transfer rebuilds the head from the header lines of every response in the redirect
 * chain and keeps only the last block, so the result describes the final answer. perform() turns
 * libcurl errors into failures, except that once the final head has been seen, a GET returns the
 * answer with body_error set instead.
 */
#include "shell/converter_setup/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "core/settings/settings.hpp"

namespace korvu::converter_setup {
namespace {

// Passed as CURLOPT_MAXREDIRS; one redirect more than this makes the transfer fail with libcurl's
// too-many-redirects error.
constexpr long kMaxRedirects = 10;

// Compares without regard to case; inputs of unequal length compare false, because ranges::equal
// checks both ends.
bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Header lines arrive with their line ending, so the back is also stripped of CR and LF. For
// example, the value part " /x\r\n" of a Location line becomes "/x".
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// Follows the header blocks of one transfer: every block starts with a status
// line; the block that libcurl does not follow to another address is the final
// answer's head.
struct Transfer {
    HttpAnswer answer;
    bool block_complete = false;
    bool final_head_seen = false;

    void header_line(std::string_view line) {
        // A status line opens a new block and discards the previous block's status and headers, so
        // after a redirect only the next response's head remains.
        if (line.starts_with("HTTP/")) {
            answer.status = 0;
            answer.headers.clear();
            block_complete = false;
            const auto blank = line.find(' ');
            if (blank != std::string_view::npos) {
                // Reads the three characters after the first blank: "HTTP/1.1 404 Not Found" gives
                // 404, and strtol yields 0 when they are not digits.
                answer.status =
                    std::strtol(std::string(line.substr(blank + 1, 3)).c_str(), nullptr, 10);
            }
            return;
        }
        const auto content = trim(line);
        // The blank line ends a block. An interim head (status below 200) or a redirect that
        // libcurl follows does not count as the final head.
        if (content.empty()) {
            block_complete = true;
            final_head_seen = answer.status >= 200 && !followed_redirect();
            return;
        }
        const auto colon = content.find(':');
        // Header lines with no colon are ignored.
        if (colon == std::string_view::npos) return;
        answer.headers.emplace_back(std::string(content.substr(0, colon)),
                                    std::string(trim(content.substr(colon + 1))));
    }

    // libcurl goes on to the Location of any 3xx answer but 304.
    bool followed_redirect() const {
        return answer.status >= 300 && answer.status < 400 && answer.status != 304 &&
               answer.header("Location").has_value();
    }
};

// Returning the full byte count tells libcurl the data was taken; any other value would abort the
// transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->header_line(std::string_view(data, size * count));
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->answer.body.append(data, size * count);
    return size * count;
}

bool global_init() {
    // The function-local static runs curl_global_init once, thread-safely, and caches whether it
    // succeeded; a failure is never retried.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

}  // namespace

std::optional<std::string> HttpAnswer::header(std::string_view name) const {
    for (const auto& [field, value] : headers) {
        if (same_name(field, name)) return value;
    }
    return std::nullopt;
}

void HttpClient::HandleDeleter::operator()(void* handle) const {
    curl_easy_cleanup(static_cast<CURL*>(handle));
}

Result<HttpClient> HttpClient::create() {
    if (!global_init()) return failure("libcurl could not be initialised");
    CURL* handle = curl_easy_init();
    if (handle == nullptr) return failure("libcurl could not create a transfer handle");
    return HttpClient(handle);
}

Result<HttpAnswer> HttpClient::head(const std::string& url) {
    return perform(url, true);
}

Result<HttpAnswer> HttpClient::get(const std::string& url) {
    return perform(url, false);
}

Result<HttpAnswer> HttpClient::perform(const std::string& url, bool head_only) {
    CURL* curl = static_cast<CURL*>(handle_.get());
    // The reset clears options left over from the previous request, for example NOBODY after
    // head(), so each call sets its full option set anew.
    curl_easy_reset(curl);

    Transfer transfer;
    // libcurl writes its detailed message into this stack buffer, which is why it is detached
    // right after curl_easy_perform returns.
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    // Keeps libcurl from using signals for its time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings::http_connect_timeout().count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(settings::http_total_timeout().count()));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    if (head_only) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (code == CURLE_OK) return std::move(transfer.answer);

    std::string error_text =
        error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(code));
    // A HEAD request has no body, and a failure before the final head means no answer arrived at
    // all, so both cases are failures. Otherwise a GET keeps the head and whatever part of the
    // body arrived.
    if (head_only || !transfer.final_head_seen) return failure(std::move(error_text));
    transfer.answer.body_error = std::move(error_text);
    return std::move(transfer.answer);
}

}  // namespace korvu::converter_setup
