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
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "bridge/websocket/handshake_policy.hpp"
#include "bridge/websocket/ws_message_handler.hpp"
#include "bridge/websocket/ws_server_shared.hpp"

namespace korvu::bridge {

// One accepted connection, from the opening handshake to its close. All its I/O
// runs on the one thread of its socket's I/O context; a command runs on the
// server's command threads (a print it hands over on the print threads) and
// its reply is sent back on the socket's thread. The next message is read only after the reply to
// the previous one has been sent, so the messages of a connection are answered one at a time, in
// the order they arrive, and a connection has at most one reply waiting to be written. A message's
// bytes count against the server's shared budget until its reply is produced; a reply the peer
// takes no byte of within the write time-out closes the connection.
class WsSession : public std::enable_shared_from_this<WsSession> {
  public:
    // `socket` belongs to an I/O context run by one thread; the session holds one of the
    // server's connection slots (already counted) until it goes.
    WsSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<WsServerShared> shared);
    ~WsSession();
    WsSession(const WsSession&) = delete;
    WsSession& operator=(const WsSession&) = delete;

    // Starts serving the connection; the session lives until it closes.
    void start();

  private:
    using WebSocket = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

    // Opening handshake: the request is read in pieces under the handshake
    // limits and the time-out.
    void read_upgrade_request();
    void on_upgrade_read(boost::system::error_code ec, std::size_t count);
    void on_handshake_timeout(boost::system::error_code ec);
    void answer_upgrade(UpgradeRequest request);
    // The framing, Host and Origin checks; answers 400 or 403 and returns false
    // on refusal.
    bool admit(const UpgradeRequest& request);
    void refuse(const UpgradeRequest& request, boost::beast::http::status status);
    void on_upgraded(boost::system::error_code ec);

    // Messages.
    void read_message();
    void on_read(boost::system::error_code ec, std::size_t count);
    void answer_message();
    void run_command();
    void run_slow_reply(WsSlowReply job);
    // Back on the socket's thread with the reply, or nothing when the command failed.
    void on_reply(std::optional<std::string> reply);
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
    boost::asio::steady_timer handshake_timer_;
    boost::asio::steady_timer write_timer_;
    std::shared_ptr<WsServerShared> shared_;

    std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> parser_;
    boost::beast::flat_buffer handshake_buffer_;
    std::size_t handshake_reads_ = 0;
    std::size_t handshake_bytes_ = 0;
    bool upgraded_ = false;
    boost::beast::http::response<boost::beast::http::string_body> refusal_;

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
