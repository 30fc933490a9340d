#pragma once

#include <cstddef>
#include <memory>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "bridge/websocket/handshake_policy.hpp"
#include "bridge/websocket/ws_server_shared.hpp"

namespace korvu::bridge {

// The opening handshake of one accepted connection: reads the upgrade request
// in pieces under the handshake limits and the time-out, checks its framing,
// Host and Origin, answers 400 or 403 to a refused one, and accepts the rest,
// handing the open WebSocket and the connection slot on to a WsSession. Every
// step runs on the one thread of the socket's I/O context. A connection that
// fails here (a peer that goes, sends too slowly, too much or no opening
// handshake) is closed, and gives its slot back when the object goes.
class WsHandshake : public std::enable_shared_from_this<WsHandshake> {
  public:
    // `socket` belongs to an I/O context run by one thread.
    WsHandshake(boost::asio::ip::tcp::socket socket, WsConnectionSlot server);
    WsHandshake(const WsHandshake&) = delete;
    WsHandshake& operator=(const WsHandshake&) = delete;

    // Starts the handshake on the socket's thread; callable from any thread.
    void start();

  private:
    using WebSocket = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

    void read_request();
    void on_read(boost::system::error_code ec, std::size_t count);
    void on_timeout(boost::system::error_code ec);
    void answer(UpgradeRequest request);
    // The framing, Host and Origin checks; answers 400 or 403 and returns false
    // on refusal.
    bool admit(const UpgradeRequest& request);
    void refuse(const UpgradeRequest& request, boost::beast::http::status status);
    void on_accepted(boost::system::error_code ec);
    void close_socket();

    WebSocket ws_;
    boost::asio::steady_timer timer_;
    WsConnectionSlot server_;
    boost::beast::http::request_parser<boost::beast::http::empty_body> parser_;
    boost::beast::flat_buffer buffer_;
    std::size_t reads_ = 0;
    std::size_t bytes_ = 0;
    bool accepted_ = false;  // the WebSocket has gone to its session
    boost::beast::http::response<boost::beast::http::string_body> refusal_;
};

}  // namespace korvu::bridge
