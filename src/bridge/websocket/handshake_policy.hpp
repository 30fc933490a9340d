#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>

namespace korvu::bridge {

using UpgradeRequest = boost::beast::http::request<boost::beast::http::empty_body>;

// Whether a page of `origin` (an Origin header value) may use the server.
// A pattern is either an exact origin, or a prefix ending in "*": after a
// prefix ending in ':' the star stands for a port (1 to 5 digits), elsewhere for
// one name made of letters, digits and '-' (an extension id, a host label). The
// comparison ignores ASCII letter case, as scheme and host do in URLs.
//   "http://localhost:*" accepts "http://localhost:3000", not "http://localhost:3000.evil"
//   "moz-extension://*"  accepts "moz-extension://0b7e...-...", not "moz-extension://a/b"
bool origin_allowed(std::string_view origin, const std::vector<std::string>& patterns);

// Whether a Host header value names this loopback server: "127.0.0.1:<port>" or
// "localhost:<port>" with the listening port. Any other name is what a page
// reaching the port through DNS rebinding would send.
bool host_allowed(std::string_view host, std::uint16_t port);

// Whether `request` is an opening handshake that the WebSocket layer accepts
// (RFC 6455 4.2.1): GET, HTTP/1.1, Host present, "Connection" listing "upgrade",
// "Upgrade" listing "websocket", a "Sec-WebSocket-Key" and "Sec-WebSocket-Version" 13.
bool is_websocket_upgrade(const UpgradeRequest& request);

// Whether an opening handshake is framed so that it names one server without
// doubt, else it is answered 400: exactly one Host header, at most one
// Sec-WebSocket-Key (RFC 6455 11.3.1), and a target in origin form ("/" and a
// path) or in absolute form whose authority names this server as host_allowed
// says ("http://127.0.0.1:<port>/..."; RFC 9112 3.2). Two Host headers, or an
// absolute target naming another authority, could make a proxy or a check see
// another server than the one that answers.
bool handshake_well_formed(const UpgradeRequest& request, std::uint16_t port);

}  // namespace korvu::bridge
