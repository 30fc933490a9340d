#pragma once

// Helpers of the WebSocket server tests: a server on a free loopback port run on
// its own thread, Beast clients, and raw sockets for what a client library would
// refuse to send. Every read waits at most kReadDeadline (or the limit given)
// and then fails with beast::error::timeout.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "bridge/websocket/bridge_ws_server.hpp"
#include "bridge/websocket/ws_server.hpp"
#include "support/deadline_io.hpp"

namespace korvu::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using WsClient = websocket::stream<tcp::socket>;

// A WsServer on 127.0.0.1 and a port the system picks, running until the object goes.
class RunningWsServer {
  public:
    explicit RunningWsServer(bridge::WsMessageHandler handler, bridge::WsServerOptions options = {})
        : server_(tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0), std::move(handler),
                  std::move(options)) {
        auto bound = server_.bind();
        if (!bound) throw std::runtime_error("bind failed: " + bound.error());
        thread_ = std::thread([this] { server_.run(); });
    }
    ~RunningWsServer() {
        server_.stop();
        thread_.join();
    }
    std::uint16_t port() const { return server_.port(); }

  private:
    bridge::WsServer server_;
    std::thread thread_;
};

// A RunningWsServer answering as the bridge does (run_bridge_ws_server): what
// needs no waiting at once, commands on command threads, prints on print threads.
inline std::unique_ptr<RunningWsServer> running_bridge_server(
    const AppHandle& app, bridge::WsServerOptions options = {}) {
    return std::make_unique<RunningWsServer>(bridge::bridge_message_handler(app),
                                             std::move(options));
}

// A handler that answers every message with `command` run on a command thread.
inline bridge::WsMessageHandler on_command_thread(
    std::function<std::string(std::string_view)> command) {
    return [command = std::move(command)](std::string_view text) -> bridge::WsAnswer {
        return bridge::WsJob{bridge::WsPool::Commands,
                             [command, text]() -> bridge::WsAnswer { return command(text); }};
    };
}

// Handler answering "reply:" followed by the message.
inline std::string echo_reply(std::string_view text) {
    return "reply:" + std::string(text);
}

// A connected socket; with `receive_buffer`, its receive buffer is set to that
// many bytes before it connects (a peer that reads little holds little).
inline tcp::socket raw_connect(asio::io_context& context, std::uint16_t port,
                               std::optional<int> receive_buffer = std::nullopt) {
    tcp::socket socket(context);
    socket.open(tcp::v4());
    if (receive_buffer) socket.set_option(asio::socket_base::receive_buffer_size(*receive_buffer));
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    return socket;
}

struct HandshakeOptions {
    std::optional<std::string> origin;
    std::optional<std::string> host;  // default: 127.0.0.1:<port>
    std::string target = "/";
};

// A client whose opening handshake succeeded; throws beast::system_error otherwise.
inline std::unique_ptr<WsClient> connect_ws(asio::io_context& context, std::uint16_t port,
                                            const HandshakeOptions& options = {}) {
    auto client = std::make_unique<WsClient>(raw_connect(context, port));
    if (options.origin) {
        client->set_option(websocket::stream_base::decorator(
            [origin = *options.origin](websocket::request_type& request) {
                request.set(http::field::origin, origin);
            }));
    }
    const std::string host = options.host.value_or("127.0.0.1:" + std::to_string(port));
    complete_or_throw(*client, [&](auto handler) {
        client->async_handshake(host, options.target, std::move(handler));
    });
    return client;
}

// The next message's text.
inline std::string read_text(WsClient& client, std::chrono::milliseconds limit = kReadDeadline) {
    beast::flat_buffer buffer;
    complete_or_throw(
        client, [&](auto handler) { client.async_read(buffer, std::move(handler)); }, limit);
    return beast::buffers_to_string(buffer.data());
}

// Sends one text message and reads one reply message.
inline std::string exchange(WsClient& client, const std::string& text) {
    client.text(true);
    client.write(asio::buffer(text));
    return read_text(client);
}

// The closing handshake: sends a Close message and reads up to the server's.
inline void close_ws(WsClient& client, websocket::close_code code = websocket::close_code::normal) {
    complete_or_throw(client, [&](auto handler) { client.async_close(code, std::move(handler)); });
}

// Everything the peer sends until it closes the connection; throws
// beast::error::timeout when it is still open after `limit`.
inline std::string read_until_closed(tcp::socket& socket,
                                     std::chrono::milliseconds limit = kReadDeadline) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string received;
    char chunk[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const auto [ec, count] = complete_within(
            socket,
            [&](auto handler) { socket.async_read_some(asio::buffer(chunk), std::move(handler)); },
            std::max(left, std::chrono::milliseconds(0)));
        received.append(chunk, count);
        if (ec == asio::error::eof || ec == asio::error::connection_reset) return received;
        if (ec) throw beast::system_error(ec);
    }
}

// A client frame (RFC 6455 5.2) announcing `length` payload bytes, with the
// first payload.size() of them; masked unless `masked` is false.
inline std::string client_frame(std::uint8_t opcode, bool fin, std::uint64_t length,
                                std::string_view payload, bool masked = true) {
    std::string frame;
    frame.push_back(static_cast<char>((fin ? 0x80 : 0x00) | opcode));
    const std::uint8_t mask_bit = masked ? 0x80 : 0x00;
    if (length < 126) {
        frame.push_back(static_cast<char>(mask_bit | length));
    } else if (length <= 0xffff) {
        frame.push_back(static_cast<char>(mask_bit | 126));
        for (int shift = 8; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>(length >> shift));
    } else {
        frame.push_back(static_cast<char>(mask_bit | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>(length >> shift));
    }
    const char key[4] = {0x11, 0x22, 0x33, 0x44};
    if (masked) frame.append(key, 4);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        frame.push_back(masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i]);
    }
    return frame;
}

inline constexpr std::uint8_t kText = 0x1;
inline constexpr std::uint8_t kBinary = 0x2;
inline constexpr std::uint8_t kContinuation = 0x0;
inline constexpr std::uint8_t kClose = 0x8;

// The payload of the next frame from the server, which must be one unfragmented
// text message.
inline std::string read_server_message(tcp::socket& socket) {
    const auto read_exactly = [&socket](asio::mutable_buffer bytes) {
        complete_or_throw(
            socket, [&](auto handler) { asio::async_read(socket, bytes, std::move(handler)); });
    };
    unsigned char head[2];
    read_exactly(asio::buffer(head));
    if (head[0] != 0x81 || (head[1] & 0x80) != 0) throw std::runtime_error("not a text frame");
    std::uint64_t length = head[1] & 0x7f;
    if (length >= 126) {
        unsigned char extended[8];
        const std::size_t size = length == 126 ? 2 : 8;
        read_exactly(asio::buffer(extended, size));
        length = 0;
        for (std::size_t i = 0; i < size; ++i) length = (length << 8) | extended[i];
    }
    std::string payload(length, '\0');
    read_exactly(asio::buffer(payload));
    return payload;
}

// A raw socket whose opening handshake succeeded, ready for hand-made frames.
inline tcp::socket raw_upgraded(asio::io_context& context, std::uint16_t port,
                                std::optional<int> receive_buffer = std::nullopt) {
    tcp::socket socket = raw_connect(context, port, receive_buffer);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                                "Sec-WebSocket-Version: 13\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    asio::write(socket, asio::buffer(request));
    beast::flat_buffer buffer;
    http::response<http::empty_body> response;
    complete_or_throw(socket, [&](auto handler) {
        http::async_read(socket, buffer, response, std::move(handler));
    });
    if (response.result() != http::status::switching_protocols || buffer.size() != 0) {
        throw std::runtime_error("handshake refused");
    }
    return socket;
}

// What the server sends back after `frames`, up to the end of the connection.
inline std::string answer_to_frames(std::uint16_t port, const std::string& frames) {
    asio::io_context context;
    tcp::socket socket = raw_upgraded(context, port);
    beast::error_code ignored;  // the server may close while we are still sending
    asio::write(socket, asio::buffer(frames), ignored);
    return read_until_closed(socket);
}

// A Close frame from the server (unmasked) with `code`.
inline std::string server_close(std::uint16_t code) {
    return std::string{static_cast<char>(0x88), 0x02, static_cast<char>(code >> 8),
                       static_cast<char>(code & 0xff)};
}

}  // namespace korvu::test
