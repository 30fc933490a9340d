#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/result.hpp"

namespace korvu::converter_setup {

// The final answer to a request (after any redirects were followed).
struct HttpAnswer {
    long status = 0;
    // The final answer's header fields in arrival order, names as sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Set when the answer's head arrived but reading its body then failed
    // (connection lost, total time-out): the client's error text.
    std::optional<std::string> body_error;

    // The first field of that name (compared without regard to case).
    std::optional<std::string> header(std::string_view name) const;
};

// A small HTTP client over one libcurl easy handle, reused for each request:
// connect time-out settings::http_connect_timeout(), total time-out (connect to
// last body byte) settings::http_total_timeout(), redirects followed up to 10,
// http and https only. Not shared between threads.
class HttpClient {
  public:
    // Fails with libcurl's text when no handle can be made.
    static Result<HttpClient> create();

    // Sends one HEAD request. Fails with the client's error text when no answer
    // arrives (no connection, time-out, TLS failure, too many redirects).
    Result<HttpAnswer> head(const std::string& url);

    // Sends one GET request and reads the whole body into memory. Fails as head()
    // does when no answer head arrives; a failure while the body is read is
    // reported in HttpAnswer::body_error instead.
    Result<HttpAnswer> get(const std::string& url);

  private:
    struct HandleDeleter {
        void operator()(void* handle) const;
    };

    explicit HttpClient(void* handle) : handle_(handle) {}
    Result<HttpAnswer> perform(const std::string& url, bool head_only);

    std::unique_ptr<void, HandleDeleter> handle_;
};

}  // namespace korvu::converter_setup
