#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "bridge/websocket/ws_message_handler.hpp"
#include "bridge/websocket/ws_server_shared.hpp"

namespace korvu::bridge {

// The message loop of one open WebSocket connection, from the accepted
// handshake to its close. All its I/O runs on the one thread of its socket's
// I/O context, where the handler answers each text message; a job the answer
// names runs on the server's command or print threads and its reply is sent
// back on the socket's thread. The next message is read only after the reply
// to the previous one has been sent, so the messages of a connection are
// answered one at a time, in the order they arrive, and a connection has at
// most one reply waiting to be written. A message's bytes count against the
// server's shared budget until its reply is produced; a reply the peer takes
// no byte of within the write time-out closes the connection.
class WsSession : public std::enable_shared_from_this<WsSession> {
  public:
    using WebSocket = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

    // `ws` has been accepted by its WsHandshake and belongs to an I/O context
    // run by one thread; the session holds the connection's slot until it goes.
    WsSession(WebSocket ws, WsConnectionSlot server);
    ~WsSession();
    WsSession(const WsSession&) = delete;
    WsSession& operator=(const WsSession&) = delete;

    // Starts reading messages; called on the socket's thread. The session
    // lives until the connection closes.
    void start();

  private:
    // Messages.
    void read_message();
    void on_read(boost::system::error_code ec, std::size_t count);
    // Back on the socket's thread with a message's answer, or nothing when a
    // step of it failed.
    void on_answer(std::optional<WsAnswer> answer);
    // Runs a job on its pool (from any thread), and there follows its answer.
    void run_job(WsJob job);
    // Releases the message and its share of the budget.
    void end_message();

    // Replies: written as one text frame in pieces, each piece the peer takes
    // counting as progress for the write time-out.
    void send_reply(std::string reply);
    void on_sent(boost::system::error_code ec);
    void watch_write();
    void on_write_timer(boost::system::error_code ec);

    void close_too_big();
    void close_socket();

    WebSocket ws_;
    boost::asio::steady_timer write_timer_;
    WsConnectionSlot server_;

    boost::beast::flat_buffer message_;
    std::uint64_t received_ = 0;  // bytes of the current message so far
    std::uint64_t held_ = 0;      // of them, taken from the server's message budget
    std::string reply_;
    std::array<unsigned char, 10> reply_header_{};
    std::size_t reply_header_size_ = 0;
    bool writing_ = false;                                  // a reply is being written
    bool write_watched_ = false;                            // write_timer_ is waiting
    std::chrono::steady_clock::time_point write_progress_;  // the peer last took bytes
    int queued_ = -1;  // bytes the system held for the peer when last looked at
};

}  // namespace korvu::bridge
