// The WebSocket opening handshake: the request as Beast parses it from the
// socket, then the framing, Host, Origin and upgrade checks.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include "bridge/websocket/handshake_policy.hpp"
#include "bridge/websocket/ws_limits.hpp"
#include "fuzz_check.hpp"

namespace http = boost::beast::http;

namespace {

constexpr std::uint16_t kPort = 48922;

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// The input's lines after the first blank one are the Origin patterns.
std::vector<std::string> patterns_of(std::string_view text) {
    std::vector<std::string> patterns;
    const auto start = text.find("\r\n\r\n");
    if (start == std::string_view::npos) return patterns;
    text.remove_prefix(start + 4);
    while (!text.empty()) {
        const auto end = text.find('\n');
        patterns.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return patterns;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto patterns = patterns_of(text);

    http::request_parser<http::empty_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(korvu::bridge::kHandshakeMaxBytes));
    boost::system::error_code error;
    parser.put(boost::asio::buffer(text.data(), text.size()), error);
    if (!error && parser.is_header_done()) {
        const korvu::bridge::UpgradeRequest& request = parser.get();
        (void)korvu::bridge::is_websocket_upgrade(request);
        // A request framed soundly names one server: one Host, and an
        // absolute target only when it names this one.
        if (korvu::bridge::handshake_well_formed(request, kPort)) {
            KORVU_FUZZ_CHECK(request.count(http::field::host) == 1);
            const std::string_view target = request.target();
            KORVU_FUZZ_CHECK(target.starts_with('/') ||
                             target.find(":48922") != std::string_view::npos);
        }
        if (auto host = request.find(http::field::host); host != request.end()) {
            (void)korvu::bridge::host_allowed(host->value(), kPort);
        }
        if (auto origin = request.find(http::field::origin); origin != request.end()) {
            const std::string_view value = origin->value();
            const bool allowed = korvu::bridge::origin_allowed(value, patterns);
            // Letter case never matters.
            KORVU_FUZZ_CHECK(korvu::bridge::origin_allowed(upper(value), patterns) == allowed);
            // An exact pattern accepts that origin.
            if (!value.ends_with('*')) {
                KORVU_FUZZ_CHECK(korvu::bridge::origin_allowed(value, {std::string(value)}));
            }
        }
    }

    // The raw text as a Host or Origin value of its own.
    (void)korvu::bridge::origin_allowed(text, patterns);
    KORVU_FUZZ_CHECK(!korvu::bridge::host_allowed(text, kPort) || text == "127.0.0.1:48922" ||
                     upper(text) == "LOCALHOST:48922");
    return 0;
}
