/*
 * Decides which WebSocket opening handshakes the loopback server accepts, using origin patterns,
 * Host checks against DNS rebinding, the RFC 6455 upgrade test, and framing checks on the target
 * and on duplicate headers. Each check is a pure function of its inputs. Case folding goes through
 * std::tolower on unsigned bytes, one byte at a time.
 */
#include "bridge/websocket/handshake_policy.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

namespace korvu::bridge {
namespace http = boost::beast::http;

namespace {

// The length check comes first, so std::equal never reads past the end of b.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool is_port_text(std::string_view text) {
    // Only the shape is checked: one to five digits, with no range test.
    return !text.empty() && text.size() <= 5 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

bool is_name_text(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    });
}

bool origin_matches(std::string_view origin, std::string_view pattern) {
    if (pattern.empty() || pattern.back() != '*') return equal_ignoring_case(origin, pattern);
    const std::string_view prefix = pattern.substr(0, pattern.size() - 1);
    if (origin.size() <= prefix.size()) return false;
    if (!equal_ignoring_case(origin.substr(0, prefix.size()), prefix)) return false;
    const std::string_view rest = origin.substr(prefix.size());
    if (!prefix.empty() && prefix.back() == ':') return is_port_text(rest);
    // Any other prefix takes a single name. A rest containing '.', '/' or ':' fails, so the star
    // never spans a dotted host or a path.
    return is_name_text(rest);
}

// The authority of an absolute-form target ("scheme://authority/path"), or
// nothing when `target` is not in absolute form.
std::optional<std::string_view> absolute_target_authority(std::string_view target) {
    const auto separator = target.find("://");
    // A separator at position 0 would leave an empty scheme, and scheme.front() below needs at
    // least one character.
    if (separator == std::string_view::npos || separator == 0) return std::nullopt;
    const std::string_view scheme = target.substr(0, separator);
    const bool scheme_ok =
        std::isalpha(static_cast<unsigned char>(scheme.front())) &&
        std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    if (!scheme_ok) return std::nullopt;
    const std::string_view rest = target.substr(separator + 3);
    return rest.substr(0, rest.find_first_of("/?#"));
}

}  // namespace

bool origin_allowed(std::string_view origin, const std::vector<std::string>& patterns) {
    return std::any_of(patterns.begin(), patterns.end(), [origin](const std::string& pattern) {
        return origin_matches(origin, pattern);
    });
}

bool host_allowed(std::string_view host, std::uint16_t port) {
    const std::string suffix = ':' + std::to_string(port);
    // With port 48922 the suffix is ":48922". "localhost:48922" leaves "localhost" and is
    // accepted, while ":48922" alone or "localhost:489220" fails.
    if (host.size() <= suffix.size() || !host.ends_with(suffix)) return false;
    const std::string_view name = host.substr(0, host.size() - suffix.size());
    // Only these two literal names pass; any other spelling of loopback is refused.
    return name == "127.0.0.1" || equal_ignoring_case(name, "localhost");
}

bool is_websocket_upgrade(const UpgradeRequest& request) {
    if (request.version() != 11 || request.method() != http::verb::get) return false;
    if (request.find(http::field::host) == request.end()) return false;
    const auto connection = request.find(http::field::connection);
    // Connection may list several tokens, such as "keep-alive, Upgrade"; "upgrade" only needs to
    // be one of them.
    if (connection == request.end() || !http::token_list{connection->value()}.exists("upgrade")) {
        return false;
    }
    const auto upgrade = request.find(http::field::upgrade);
    if (upgrade == request.end() || !http::token_list{upgrade->value()}.exists("websocket")) {
        return false;
    }
    // The accepting side only echoes a digest of the key; Beast refuses keys
    // longer than a base64 encoded 16-byte nonce.
    const auto key = request.find(http::field::sec_websocket_key);
    if (key == request.end() || key->value().empty() || key->value().size() > 24) return false;
    const auto version = request.find(http::field::sec_websocket_version);
    return version != request.end() && version->value() == "13";
}

bool handshake_well_formed(const UpgradeRequest& request, std::uint16_t port) {
    // count is used rather than find, so a duplicated Host header is caught even though
    // is_websocket_upgrade only checks that one is present.
    if (request.count(http::field::host) != 1) return false;
    if (request.count(http::field::sec_websocket_key) > 1) return false;
    const std::string_view target = request.target();
    // A target in origin form names no authority, so the Host header alone speaks for the server.
    if (target.starts_with('/')) return true;
    const auto authority = absolute_target_authority(target);
    return authority && host_allowed(*authority, port);
}

}  // namespace korvu::bridge
