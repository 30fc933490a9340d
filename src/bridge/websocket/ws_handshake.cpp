/*
 * Runs one connection's opening handshake as a chain of asynchronous steps on the socket's thread.
 * start arms the time-out and reads, on_read feeds each piece to the parser until the header is
 * complete, and answer and admit check the request. Then either refuse writes an HTTP error, or
 * async_accept hands the stream and the slot to a WsSession. Each pending handler holds a shared
 * pointer to the object, so it lives while any step is outstanding. close_socket is the exit for
 * every failure.
 */
#include "bridge/websocket/ws_handshake.hpp"

#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/write.hpp>

#include "bridge/websocket/ws_limits.hpp"
#include "bridge/websocket/ws_session.hpp"
#include "core/common/debug_text.hpp"
#include "core/settings/settings.hpp"

namespace korvu::bridge {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

WsHandshake::WsHandshake(asio::ip::tcp::socket socket, WsConnectionSlot server)
    : ws_(std::move(socket)), timer_(ws_.get_executor()), server_(std::move(server)) {
    // The parser itself rejects a header past the byte limit, and any declared body fails in
    // put(), since none is allowed.
    parser_.header_limit(static_cast<std::uint32_t>(kHandshakeMaxBytes));
    parser_.body_limit(0);
}

void WsHandshake::start() {
    // Capturing self keeps the object alive until the timer's and the read's handlers hold it.
    asio::dispatch(ws_.get_executor(), [self = shared_from_this()] {
        self->timer_.expires_after(self->server_->handshake_timeout);
        self->timer_.async_wait(beast::bind_front_handler(&WsHandshake::on_timeout, self));
        self->read_request();
    });
}

void WsHandshake::read_request() {
    ws_.next_layer().async_read_some(
        buffer_.prepare(kHandshakeReadSize),
        beast::bind_front_handler(&WsHandshake::on_read, shared_from_this()));
}

void WsHandshake::on_read(beast::error_code ec, std::size_t count) {
    // The peer went, or the time-out closed the socket.
    if (ec) return close_socket();
    buffer_.commit(count);
    ++reads_;
    bytes_ += count;
    // Catches dribbling peers: after 65 reads totalling 8000 bytes, 8000 < 65 * 128 = 8320, so the
    // connection closes.
    if (bytes_ > kHandshakeMaxBytes || reads_ > kHandshakeMaxReads ||
        (reads_ > kHandshakeSmallReadCount && bytes_ < reads_ * kHandshakeMinAverageRead)) {
        return close_socket();
    }
    // put() returns the bytes it parsed; the rest stays in buffer_, and need_more only means the
    // header is not complete yet.
    const std::size_t used = parser_.put(buffer_.data(), ec);
    buffer_.consume(used);
    if (ec && ec != http::error::need_more) return close_socket();
    if (!parser_.is_header_done()) return read_request();

    // An upgrade request carries no body, and the client sends no frame before
    // it has the server's answer (RFC 6455 4.1).
    if (!parser_.is_done() || buffer_.size() != 0) return close_socket();
    answer(parser_.release());
}

void WsHandshake::on_timeout(beast::error_code ec) {
    // A wait that completed just before cancel() arrives without error; accepted_ keeps it from
    // closing a stream already moved to the session.
    if (ec == asio::error::operation_aborted || accepted_) return;
    close_socket();
}

void WsHandshake::answer(UpgradeRequest request) {
    // A request that is no opening handshake is dropped without an answer.
    if (!is_websocket_upgrade(request)) return close_socket();
    // On refusal, admit has already started the error write, whose handler closes the socket.
    if (!admit(request)) return;
    ws_.auto_fragment(false);
    ws_.read_message_max(kWsMaxMessageBytes);
    ws_.async_accept(request,
                     beast::bind_front_handler(&WsHandshake::on_accepted, shared_from_this()));
}

bool WsHandshake::admit(const UpgradeRequest& request) {
    if (!handshake_well_formed(request, server_->listening_port)) {
        refuse(request, http::status::bad_request);
        return false;
    }
    const std::string_view host = request[http::field::host];
    if (!host_allowed(host, server_->listening_port)) {
        server_->refusals.note("⛔ WebSocket handshake refused for Host: " +
                               printable_clipped(host, kWsLoggedValueMaxChars));
        refuse(request, http::status::forbidden);
        return false;
    }
    if (request.count(http::field::origin) == 0) return true;  // a local program, not a page
    const std::string_view origin = request[http::field::origin];
    // A repeated Origin header is refused, not resolved to one of its values.
    if (request.count(http::field::origin) > 1 ||
        !origin_allowed(origin, settings::allowed_origins())) {
        server_->refusals.note("⛔ WebSocket handshake refused for Origin: " +
                               printable_clipped(origin, kWsLoggedValueMaxChars));
        refuse(request, http::status::forbidden);
        return false;
    }
    return true;
}

void WsHandshake::refuse(const UpgradeRequest& request, http::status status) {
    // The response is a member because async_write reads it until the write completes.
    refusal_ = http::response<http::string_body>{status, request.version()};
    refusal_.set(http::field::connection, "close");
    refusal_.set(http::field::content_type, "text/plain");
    refusal_.body() = std::string(http::obsolete_reason(status));
    refusal_.prepare_payload();
    http::async_write(
        ws_.next_layer(), refusal_,
        [self = shared_from_this()](beast::error_code, std::size_t) { self->close_socket(); });
}

void WsHandshake::on_accepted(beast::error_code ec) {
    if (ec) return close_socket();
    accepted_ = true;
    // Cancelling makes on_timeout see operation_aborted and drop its hold on this object.
    timer_.cancel();
    // Moving server_ passes the slot on, so the connection count does not change.
    std::make_shared<WsSession>(std::move(ws_), std::move(server_))->start();
}

void WsHandshake::close_socket() {
    // Closing the socket aborts a pending read, whose handler then returns on its error.
    timer_.cancel();
    close_connection(ws_.next_layer());
}

}  // namespace korvu::bridge
