#include "bridge/websocket/ws_session.hpp"

#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/status.hpp>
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

using Clock = std::chrono::steady_clock;

// The header of one unfragmented, unmasked text frame of `length` payload
// bytes, as a server sends it (RFC 6455 5.2); returns its size.
std::size_t text_frame_header(std::uint64_t length, std::array<unsigned char, 10>& header) {
    header[0] = 0x81;  // FIN, text
    if (length < 126) {
        header[1] = static_cast<unsigned char>(length);
        return 2;
    }
    if (length <= 0xffff) {
        header[1] = 126;
        header[2] = static_cast<unsigned char>(length >> 8);
        header[3] = static_cast<unsigned char>(length);
        return 4;
    }
    header[1] = 127;
    for (int i = 0; i < 8; ++i) header[2 + i] = static_cast<unsigned char>(length >> (56 - 8 * i));
    return 10;
}

// Bytes the system still holds for the peer (not yet sent, or not yet
// acknowledged); nothing where the system does not tell.
std::optional<int> queued_for_peer(asio::ip::tcp::socket& socket) {
#ifdef TIOCOUTQ
    int queued = 0;
    if (::ioctl(socket.native_handle(), TIOCOUTQ, &queued) == 0) return queued;
#endif
    return std::nullopt;
}

}  // namespace

WsSession::WsSession(asio::ip::tcp::socket socket, std::shared_ptr<WsServerShared> shared)
    : ws_(std::move(socket)),
      handshake_timer_(ws_.get_executor()),
      write_timer_(ws_.get_executor()),
      shared_(std::move(shared)) {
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
    if (!handshake_well_formed(request, shared_->listening_port)) {
        refuse(request, http::status::bad_request);
        return false;
    }
    const std::string_view host = request[http::field::host];
    if (!host_allowed(host, shared_->listening_port)) {
        log_line("⛔ WebSocket handshake refused for Host: " +
                 printable_clipped(host, kWsLoggedValueMaxChars));
        refuse(request, http::status::forbidden);
        return false;
    }
    if (request.count(http::field::origin) == 0) return true;  // a local program, not a page
    const std::string_view origin = request[http::field::origin];
    if (request.count(http::field::origin) > 1 ||
        !origin_allowed(origin, settings::allowed_origins())) {
        log_line("⛔ WebSocket handshake refused for Origin: " +
                 printable_clipped(origin, kWsLoggedValueMaxChars));
        refuse(request, http::status::forbidden);
        return false;
    }
    return true;
}

void WsSession::refuse(const UpgradeRequest& request, http::status status) {
    refusal_ = http::response<http::string_body>{status, request.version()};
    refusal_.set(http::field::connection, "close");
    refusal_.set(http::field::content_type, "text/plain");
    refusal_.body() = std::string(http::obsolete_reason(status));
    refusal_.prepare_payload();
    http::async_write(
        ws_.next_layer(), refusal_,
        [self = shared_from_this()](beast::error_code, std::size_t) { self->close_socket(); });
}

void WsSession::on_upgraded(beast::error_code ec) {
    if (ec) return close_socket();
    upgraded_ = true;
    handshake_timer_.cancel();
    // Replies are first tried at once (send_reply): the socket must not block.
    ws_.next_layer().non_blocking(true, ec);
    if (ec) return close_socket();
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
        if (reply) return on_reply(std::move(reply));
    }
    run_command();
}

void WsSession::run_command() {
    // The command may block on files or processes: it runs on a command thread,
    // and nothing else happens on this connection until its reply is sent.
    asio::post(shared_->commands, [self = shared_from_this()] {
        std::optional<WsAnswer> answer;
        try {
            const auto data = self->message_.data();
            answer = self->shared_->handler(
                std::string_view(static_cast<const char*>(data.data()), data.size()));
        } catch (...) {
            // A request the handler could not serve (out of memory, say) ends
            // its connection, not the process.
        }
        if (answer && std::holds_alternative<WsSlowReply>(*answer)) {
            return self->run_slow_reply(std::get<WsSlowReply>(std::move(*answer)));
        }
        std::optional<std::string> reply;
        if (answer) reply = std::get<std::string>(std::move(*answer));
        asio::post(self->ws_.get_executor(), [self, reply = std::move(reply)]() mutable {
            self->on_reply(std::move(reply));
        });
    });
}

void WsSession::run_slow_reply(WsSlowReply job) {
    // A print waits on its converter and lp: on the print threads, so that
    // however many prints wait, the other commands are answered.
    asio::post(shared_->prints, [self = shared_from_this(), job = std::move(job)] {
        std::optional<std::string> reply;
        try {
            reply = job();
        } catch (...) {
        }
        asio::post(self->ws_.get_executor(), [self, reply = std::move(reply)]() mutable {
            self->on_reply(std::move(reply));
        });
    });
}

void WsSession::on_reply(std::optional<std::string> reply) {
    if (!reply) return close_socket();
    // The reply is produced: the message no longer counts against the budget,
    // whether or not the peer ever reads the reply.
    end_message();
    send_reply(std::move(*reply));
}

void WsSession::end_message() {
    message_.clear();
    if (message_.capacity() > kKeptBufferBytes) message_.shrink_to_fit();
    shared_->pending_messages.give_back(held_);
    held_ = 0;
    received_ = 0;
}

void WsSession::send_reply(std::string reply) {
    reply_ = std::move(reply);
    reply_header_size_ = text_frame_header(reply_.size(), reply_header_);
    std::array<asio::const_buffer, 2> frame = {
        asio::buffer(reply_header_.data(), reply_header_size_), asio::buffer(reply_)};

    // Most replies fit into the socket's send buffer: they are written here at
    // once (the socket does not block), without a round through the I/O loop.
    beast::error_code ec;
    const std::size_t written = ws_.next_layer().write_some(frame, ec);
    if (ec && ec != asio::error::would_block) return on_sent(ec);
    if (!ec && written == reply_header_size_ + reply_.size()) return on_sent({});
    if (!ec) {
        const std::size_t header_left = reply_header_size_ - std::min(written, reply_header_size_);
        frame = {asio::buffer(reply_header_.data() + reply_header_size_ - header_left, header_left),
                 asio::buffer(reply_) + (written - (reply_header_size_ - header_left))};
    }

    // The rest goes out as the peer takes it.
    writing_ = true;
    write_progress_ = Clock::now();
    queued_ = queued_for_peer(ws_.next_layer()).value_or(-1);
    watch_write();
    asio::async_write(
        ws_.next_layer(), frame,
        [this](beast::error_code error, std::size_t so_far) {
            // Called before each piece is written: the peer has taken the
            // previous one.
            write_progress_ = Clock::now();
            return asio::transfer_all()(error, so_far);
        },
        [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->on_sent(error);
        });
}

void WsSession::on_sent(beast::error_code ec) {
    writing_ = false;
    if (reply_.capacity() > kKeptBufferBytes) reply_ = std::string();
    // A reply not written whole leaves the connection without a sound frame.
    if (ec) return close_socket();
    read_message();
}

void WsSession::watch_write() {
    // One wait covers many quick replies: it is set again only when it ends.
    if (write_watched_) return;
    write_watched_ = true;
    write_timer_.expires_after(std::max(shared_->write_timeout / 4, std::chrono::milliseconds(1)));
    write_timer_.async_wait(
        beast::bind_front_handler(&WsSession::on_write_timer, shared_from_this()));
}

void WsSession::on_write_timer(beast::error_code ec) {
    write_watched_ = false;
    if (ec == asio::error::operation_aborted || !writing_) return;
    // The system takes a new piece of the reply only once much of its send
    // buffer is free, so a peer that reads slowly shows first in the bytes the
    // system still holds for it.
    if (const auto queued = queued_for_peer(ws_.next_layer()); queued && *queued != queued_) {
        queued_ = *queued;
        write_progress_ = Clock::now();
    }
    // A peer that takes no byte of its reply for the whole time-out holds the
    // reply's memory for nothing: its connection is reset, which also drops
    // what the system still holds of the reply for it.
    if (Clock::now() - write_progress_ >= shared_->write_timeout) {
        beast::error_code ignored;
        ws_.next_layer().set_option(asio::socket_base::linger(true, 0), ignored);
        handshake_timer_.cancel();
        ws_.next_layer().close(ignored);
        return;
    }
    watch_write();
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
    write_timer_.cancel();
    beast::error_code ignored;
    auto& socket = ws_.next_layer();
    if (!socket.is_open()) return;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

}  // namespace korvu::bridge
