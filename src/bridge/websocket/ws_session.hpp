#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "bridge/websocket/handshake_policy.hpp"
#include "bridge/websocket/ws_message_handler.hpp"

namespace korvu::bridge {

// One accepted connection, from the opening handshake to its close. A session
// runs on a thread of its own with blocking I/O, so a slow command holds only
// its own connection; the messages of the connection are answered one at a time,
// in the order they arrive.
class WsSession {
  public:
    // `context` owns the I/O objects of `socket` and lives as long as the session.
    WsSession(std::shared_ptr<boost::asio::io_context> context, boost::asio::ip::tcp::socket socket,
              std::uint16_t listening_port, WsMessageHandler handler);

    // Serves the connection until it closes.
    void run();

  private:
    using WebSocket = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

    // Reads the opening handshake's request under the handshake limits; nothing
    // when the peer goes, the request is malformed or a limit is exceeded.
    std::optional<UpgradeRequest> read_upgrade_request();
    // The Host or Origin check; answers 403 and returns false on refusal.
    bool admit(const UpgradeRequest& request);
    void refuse(const UpgradeRequest& request);
    void serve_messages();
    void close_socket();

    std::shared_ptr<boost::asio::io_context> context_;
    WebSocket ws_;
    std::uint16_t listening_port_;
    WsMessageHandler handler_;
};

}  // namespace korvu::bridge
