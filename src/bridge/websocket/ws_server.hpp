#pragma once

#include <cstdint>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "bridge/websocket/ws_message_handler.hpp"
#include "core/common/result.hpp"

namespace korvu::bridge {

// The WebSocket server: a listening socket whose accepted connections are each
// served by a WsSession on a thread of its own, so that one open connection
// never keeps another waiting.
class WsServer {
  public:
    WsServer(boost::asio::ip::tcp::endpoint endpoint, WsMessageHandler handler);
    WsServer(const WsServer&) = delete;
    WsServer& operator=(const WsServer&) = delete;

    // Opens the listening socket (address reuse on, backlog 128). Fails with the
    // system's error text.
    Status bind();

    // The bound port (the chosen one when the endpoint asked for port 0).
    std::uint16_t port() const;
    // "<address>:<port>" of the bound socket.
    std::string address_text() const;

    // Accepts and serves connections until stop() is called.
    void run();
    // Ends run(); connections already open are served to their end. Any thread.
    void stop();

  private:
    void accept_next();

    boost::asio::io_context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::ip::tcp::endpoint endpoint_;
    WsMessageHandler handler_;
};

// "<address>:<port>" of an endpoint, e.g. "127.0.0.1:48922".
std::string endpoint_text(const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace korvu::bridge
