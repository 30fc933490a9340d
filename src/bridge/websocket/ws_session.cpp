#include "bridge/websocket/ws_session.hpp"

#include <algorithm>
#include <string>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "bridge/websocket/ws_diagnostics.hpp"
#include "bridge/websocket/ws_limits.hpp"
#include "core/common/diagnostics.hpp"
#include "core/settings/settings.hpp"

namespace korvu::bridge {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

WsSession::WsSession(std::shared_ptr<asio::io_context> context, asio::ip::tcp::socket socket,
                     std::uint16_t listening_port, WsMessageHandler handler)
    : context_(std::move(context)),
      ws_(std::move(socket)),
      listening_port_(listening_port),
      handler_(std::move(handler)) {}

void WsSession::run() {
    std::optional<UpgradeRequest> request = read_upgrade_request();
    // A request that is no opening handshake is dropped without an answer.
    if (!request || !is_websocket_upgrade(*request)) return close_socket();
    if (!admit(*request)) return;

    ws_.auto_fragment(false);
    ws_.read_message_max(kWsMaxMessageBytes);
    beast::error_code ec;
    ws_.accept(*request, ec);
    if (ec) return close_socket();
    log_line("🤝 Connection upgraded to WebSocket");
    serve_messages();
}

std::optional<UpgradeRequest> WsSession::read_upgrade_request() {
    http::request_parser<http::empty_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(kHandshakeMaxBytes));
    parser.body_limit(0);

    beast::flat_buffer buffer;
    std::size_t reads = 0;
    std::size_t total = 0;
    while (!parser.is_header_done()) {
        beast::error_code ec;
        const std::size_t count =
            ws_.next_layer().read_some(buffer.prepare(kHandshakeReadSize), ec);
        if (ec) return std::nullopt;
        buffer.commit(count);
        ++reads;
        total += count;
        if (total > kHandshakeMaxBytes || reads > kHandshakeMaxReads ||
            (reads > kHandshakeSmallReadCount && total < reads * kHandshakeMinAverageRead)) {
            return std::nullopt;
        }
        const std::size_t used = parser.put(buffer.data(), ec);
        buffer.consume(used);
        if (ec && ec != http::error::need_more) return std::nullopt;
    }
    // An upgrade request carries no body, and the client sends no frame before
    // it has the server's answer (RFC 6455 4.1).
    if (!parser.is_done() || buffer.size() != 0) return std::nullopt;
    return parser.release();
}

bool WsSession::admit(const UpgradeRequest& request) {
    const std::string host(request[http::field::host]);
    if (!host_allowed(host, listening_port_)) {
        log_line("⛔ WebSocket handshake refused for Host: " + printable(host));
        refuse(request);
        return false;
    }
    if (request.count(http::field::origin) == 0) return true;  // a local program, not a page
    const std::string origin(request[http::field::origin]);
    if (request.count(http::field::origin) > 1 ||
        !origin_allowed(origin, settings::allowed_origins())) {
        log_line("⛔ WebSocket handshake refused for Origin: " + printable(origin));
        refuse(request);
        return false;
    }
    return true;
}

void WsSession::refuse(const UpgradeRequest& request) {
    http::response<http::string_body> response{http::status::forbidden, request.version()};
    response.set(http::field::connection, "close");
    response.set(http::field::content_type, "text/plain");
    response.body() = "Forbidden";
    response.prepare_payload();
    beast::error_code ec;
    http::write(ws_.next_layer(), response, ec);
    close_socket();
}

void WsSession::serve_messages() {
    beast::flat_buffer message;
    std::uint64_t received = 0;  // bytes of the current message so far
    for (;;) {
        // The WebSocket layer checks a data frame's length against this limit
        // when it reads the frame's header, with the bytes of the message read so
        // far counted in: this bounds the frame and the whole message.
        ws_.read_message_max(std::min(kWsMaxMessageBytes, received + kWsMaxFrameBytes));
        beast::error_code ec;
        const std::size_t count = ws_.read_some(message, kWsReadChunk, ec);
        // A close message has been answered by the WebSocket layer, which echoes
        // its status and closes the socket; any other error ends the connection.
        if (ec) return close_socket();
        received += count;
        if (ws_.got_binary()) message.clear();  // not kept: binary messages are ignored
        if (!ws_.is_message_done()) continue;

        if (ws_.got_text()) {
            const auto data = message.data();
            const std::string reply =
                handler_(std::string_view(static_cast<const char*>(data.data()), data.size()));
            ws_.text(true);
            ws_.write(asio::buffer(reply), ec);  // a failed send shows in the next read
        }
        message.clear();
        received = 0;
    }
}

void WsSession::close_socket() {
    beast::error_code ignored;
    auto& socket = ws_.next_layer();
    if (!socket.is_open()) return;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

}  // namespace korvu::bridge
