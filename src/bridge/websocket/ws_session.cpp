#include "bridge/websocket/ws_session.hpp"

#include <algorithm>
#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/write.hpp>

#include "bridge/websocket/ws_limits.hpp"
#include "core/common/debug_text.hpp"
#include "core/common/diagnostics.hpp"
#include "core/settings/settings.hpp"

namespace korvu::bridge {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

// A Close frame with status 1009 (message too big), as the server sends it.
constexpr unsigned char kCloseTooBig[] = {0x88, 0x02, 0x03, 0xf1};

// Buffers that grew beyond this for a large message are given back afterwards.
constexpr std::size_t kKeptBufferBytes = 2 * kWsReadChunk;

}  // namespace

WsSession::WsSession(asio::ip::tcp::socket socket, std::shared_ptr<WsServerShared> shared)
    : ws_(std::move(socket)), handshake_timer_(ws_.get_executor()), shared_(std::move(shared)) {
    // A slot among the open connections, given back by the destructor.
    shared_->connections.fetch_add(1, std::memory_order_relaxed);
}

WsSession::~WsSession() {
    shared_->pending_messages.give_back(held_);
    shared_->connections.fetch_sub(1, std::memory_order_relaxed);
}

void WsSession::start() {
    asio::dispatch(ws_.get_executor(), [self = shared_from_this()] {
        self->handshake_timer_.expires_after(self->shared_->handshake_timeout);
        self->handshake_timer_.async_wait(
            beast::bind_front_handler(&WsSession::on_handshake_timeout, self));
        self->parser_.emplace();
        self->parser_->header_limit(static_cast<std::uint32_t>(kHandshakeMaxBytes));
        self->parser_->body_limit(0);
        self->read_upgrade_request();
    });
}

void WsSession::read_upgrade_request() {
    ws_.next_layer().async_read_some(
        handshake_buffer_.prepare(kHandshakeReadSize),
        beast::bind_front_handler(&WsSession::on_upgrade_read, shared_from_this()));
}

void WsSession::on_upgrade_read(beast::error_code ec, std::size_t count) {
    // The peer went, or the time-out closed the socket.
    if (ec) return close_socket();
    handshake_buffer_.commit(count);
    ++handshake_reads_;
    handshake_bytes_ += count;
    if (handshake_bytes_ > kHandshakeMaxBytes || handshake_reads_ > kHandshakeMaxReads ||
        (handshake_reads_ > kHandshakeSmallReadCount &&
         handshake_bytes_ < handshake_reads_ * kHandshakeMinAverageRead)) {
        return close_socket();
    }
    const std::size_t used = parser_->put(handshake_buffer_.data(), ec);
    handshake_buffer_.consume(used);
    if (ec && ec != http::error::need_more) return close_socket();
    if (!parser_->is_header_done()) return read_upgrade_request();

    // An upgrade request carries no body, and the client sends no frame before
    // it has the server's answer (RFC 6455 4.1).
    if (!parser_->is_done() || handshake_buffer_.size() != 0) return close_socket();
    UpgradeRequest request = parser_->release();
    parser_.reset();
    handshake_buffer_ = beast::flat_buffer();
    answer_upgrade(std::move(request));
}

void WsSession::on_handshake_timeout(beast::error_code ec) {
    if (ec == asio::error::operation_aborted || upgraded_) return;
    close_socket();
}

void WsSession::answer_upgrade(UpgradeRequest request) {
    // A request that is no opening handshake is dropped without an answer.
    if (!is_websocket_upgrade(request)) return close_socket();
    if (!admit(request)) return;
    ws_.auto_fragment(false);
    ws_.read_message_max(kWsMaxMessageBytes);
    ws_.async_accept(request,
                     beast::bind_front_handler(&WsSession::on_upgraded, shared_from_this()));
}

bool WsSession::admit(const UpgradeRequest& request) {
    const std::string host(request[http::field::host]);
    if (!host_allowed(host, shared_->listening_port)) {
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
    refusal_ = http::response<http::string_body>{http::status::forbidden, request.version()};
    refusal_.set(http::field::connection, "close");
    refusal_.set(http::field::content_type, "text/plain");
    refusal_.body() = "Forbidden";
    refusal_.prepare_payload();
    http::async_write(
        ws_.next_layer(), refusal_,
        [self = shared_from_this()](beast::error_code, std::size_t) { self->close_socket(); });
}

void WsSession::on_upgraded(beast::error_code ec) {
    if (ec) return close_socket();
    upgraded_ = true;
    handshake_timer_.cancel();
    log_line("🤝 Connection upgraded to WebSocket");
    read_message();
}

void WsSession::read_message() {
    // The WebSocket layer checks a data frame's length against this limit when
    // it reads the frame's header, with the bytes of the message read so far
    // counted in: this bounds the frame and the whole message.
    ws_.read_message_max(std::min(kWsMaxMessageBytes, received_ + kWsMaxFrameBytes));
    ws_.async_read_some(message_, kWsReadChunk,
                        beast::bind_front_handler(&WsSession::on_read, shared_from_this()));
}

void WsSession::on_read(beast::error_code ec, std::size_t count) {
    // A close message has been answered by the WebSocket layer, which echoes
    // its status and closes the socket; any other error ends the connection.
    if (ec) return close_socket();
    received_ += count;
    if (ws_.got_binary()) {
        message_.clear();  // not kept: binary messages are ignored
    } else {
        if (!shared_->pending_messages.take(count)) return close_too_big();
        held_ += count;
    }
    if (!ws_.is_message_done()) return read_message();
    if (!ws_.got_text()) {
        end_message();
        return read_message();
    }
    answer_message();
}

void WsSession::answer_message() {
    if (shared_->quick_handler) {
        std::optional<std::string> reply;
        try {
            const auto data = message_.data();
            reply = shared_->quick_handler(
                std::string_view(static_cast<const char*>(data.data()), data.size()));
        } catch (...) {
            return close_socket();  // as for a failure of the command handler
        }
        if (reply) return send_reply(std::move(*reply));
    }
    run_command();
}

void WsSession::run_command() {
    // The command may block for seconds (a print): it runs on a command thread,
    // and nothing else happens on this connection until its reply is sent.
    asio::post(shared_->commands, [self = shared_from_this()] {
        std::optional<std::string> reply;
        try {
            const auto data = self->message_.data();
            reply = self->shared_->handler(
                std::string_view(static_cast<const char*>(data.data()), data.size()));
        } catch (...) {
            // A request the handler could not serve (out of memory, say) ends
            // its connection, not the process.
        }
        asio::post(self->ws_.get_executor(), [self, reply = std::move(reply)]() mutable {
            if (!reply) return self->close_socket();
            self->send_reply(std::move(*reply));
        });
    });
}

void WsSession::send_reply(std::string reply) {
    reply_ = std::move(reply);
    ws_.text(true);
    ws_.async_write(
        asio::buffer(reply_),
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_sent(ec); });
}

void WsSession::on_sent(beast::error_code) {
    // A failed send shows in the next read, which ends the connection.
    if (reply_.capacity() > kKeptBufferBytes) reply_ = std::string();
    end_message();
    read_message();
}

void WsSession::end_message() {
    message_.clear();
    if (message_.capacity() > kKeptBufferBytes) message_.shrink_to_fit();
    shared_->pending_messages.give_back(held_);
    held_ = 0;
    received_ = 0;
}

void WsSession::close_too_big() {
    // Other connections hold the memory of messages as well: this one is
    // failed as a message above the size limit would be.
    asio::async_write(
        ws_.next_layer(), asio::buffer(kCloseTooBig),
        [self = shared_from_this()](beast::error_code, std::size_t) { self->close_socket(); });
}

void WsSession::close_socket() {
    handshake_timer_.cancel();
    beast::error_code ignored;
    auto& socket = ws_.next_layer();
    if (!socket.is_open()) return;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

}  // namespace korvu::bridge
