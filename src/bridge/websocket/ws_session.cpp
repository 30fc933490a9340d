#include "bridge/websocket/ws_session.hpp"

#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <variant>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>

#include "bridge/websocket/ws_limits.hpp"
#include "core/common/diagnostics.hpp"

namespace korvu::bridge {
namespace asio = boost::asio;
namespace beast = boost::beast;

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

// Runs one step of a message's answer: the handler, or a job it gave. A step
// that fails (out of memory, say) gives nothing, which ends its connection,
// not the process.
template <class Step, class... Arguments>
std::optional<WsAnswer> attempt(Step& step, Arguments... arguments) {
    try {
        return step(arguments...);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

WsSession::WsSession(WebSocket ws, WsConnectionSlot server)
    : ws_(std::move(ws)), write_timer_(ws_.get_executor()), server_(std::move(server)) {}

WsSession::~WsSession() {
    server_->pending_messages.give_back(held_);
}

void WsSession::start() {
    // Replies are first tried at once (send_reply): the socket must not block.
    beast::error_code ec;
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
        if (!server_->pending_messages.take(count)) return close_too_big();
        held_ += count;
    }
    if (!ws_.is_message_done()) return read_message();
    if (!ws_.got_text()) {
        end_message();
        return read_message();
    }
    const auto data = message_.data();
    on_answer(attempt(server_->handler,
                      std::string_view(static_cast<const char*>(data.data()), data.size())));
}

void WsSession::on_answer(std::optional<WsAnswer> answer) {
    if (!answer) return close_socket();
    if (auto* job = std::get_if<WsJob>(&*answer)) return run_job(std::move(*job));
    // The reply is produced: the message no longer counts against the budget,
    // whether or not the peer ever reads the reply.
    end_message();
    auto& reply = std::get<WsReply>(*answer);
    send_reply(std::move(reply.text));
    // The next message's handler runs only after this returns: the lines of a
    // connection keep the order of its messages.
    if (!reply.line.empty()) log_line(reply.line);
}

void WsSession::run_job(WsJob job) {
    // The job may wait on files or processes: it runs on its pool, and nothing
    // else happens on this connection until its reply is sent. A further job
    // it gives goes on to that job's pool from there.
    asio::post(server_->executor_for(job.pool), [self = shared_from_this(),
                                                 run = std::move(job.run)]() mutable {
        std::optional<WsAnswer> answer = attempt(run);
        if (answer && std::holds_alternative<WsJob>(*answer)) {
            return self->run_job(std::get<WsJob>(std::move(*answer)));
        }
        asio::post(self->ws_.get_executor(), [self, answer = std::move(answer)]() mutable {
            self->on_answer(std::move(answer));
        });
    });
}

void WsSession::end_message() {
    message_.clear();
    if (message_.capacity() > kKeptBufferBytes) message_.shrink_to_fit();
    server_->pending_messages.give_back(held_);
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
    write_timer_.expires_after(std::max(server_->write_timeout / 4, std::chrono::milliseconds(1)));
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
    if (Clock::now() - write_progress_ >= server_->write_timeout) {
        beast::error_code ignored;
        ws_.next_layer().set_option(asio::socket_base::linger(true, 0), ignored);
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
    write_timer_.cancel();
    close_connection(ws_.next_layer());
}

}  // namespace korvu::bridge
