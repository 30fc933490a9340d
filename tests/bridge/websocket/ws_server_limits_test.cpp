// What bounds the WebSocket server's load: the opening handshake's time-out,
// the cap on simultaneous connections and the memory that received messages
// not yet answered may hold together.

#include <gtest/gtest.h>

#include <future>

#include "support/scoped_env.hpp"
#include "ws_test_client.hpp"

namespace korvu::test {
namespace {

using std::chrono::milliseconds;

// A client that connects once the server has a free connection slot.
std::unique_ptr<WsClient> connect_when_free(asio::io_context& context, std::uint16_t port) {
    for (int attempt = 0;; ++attempt) {
        try {
            return connect_ws(context, port);
        } catch (const beast::system_error&) {
            if (attempt == 200) throw;
            std::this_thread::sleep_for(milliseconds(25));
        }
    }
}

TEST(WsServerLimits, HandshakeNotCompletedInTimeIsClosedOpenConnectionsAreNot) {
    bridge::WsServerOptions options;
    options.handshake_timeout = milliseconds(300);
    RunningWsServer server(on_command_thread(echo_reply), options);
    asio::io_context context;
    auto open = connect_ws(context, server.port());

    const std::map<std::string, std::string> silent = {
        {"nothing sent", ""},
        {"request line only", "GET / HTTP/1.1\r\n"},
        {"headers without their end", "GET / HTTP/1.1\r\nHost: 127.0.0.1:" +
                                          std::to_string(server.port()) + "\r\nUpgrade: websocket"},
    };
    for (const auto& [name, bytes] : silent) {
        SCOPED_TRACE(name);
        tcp::socket socket = raw_connect(context, server.port());
        asio::write(socket, asio::buffer(bytes));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(read_until_closed(socket, milliseconds(5000)), "");
        EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(250));
    }

    // Far past the time-out, the upgraded connection is still served.
    EXPECT_EQ(exchange(*open, "still open"), "reply:still open");
}

TEST(WsServerLimits, ConnectionBeyondTheLimitIsClosedAtOnceAndLogged) {
    ScopedEnv limit("KORVU_WS_MAX_CONNECTIONS", "2");
    RunningWsServer server(on_command_thread(echo_reply));
    asio::io_context context;
    testing::internal::CaptureStdout();
    auto first = connect_ws(context, server.port());
    auto second = connect_ws(context, server.port());

    tcp::socket extra = raw_connect(context, server.port());
    EXPECT_EQ(read_until_closed(extra, milliseconds(5000)), "");
    EXPECT_EQ(exchange(*first, "one"), "reply:one");
    EXPECT_EQ(exchange(*second, "two"), "reply:two");

    // A slot that frees up is given to the next client.
    close_ws(*first);
    auto next = connect_when_free(context, server.port());
    EXPECT_EQ(exchange(*next, "next"), "reply:next");
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("🟢 New WebSocket connection attempt from: Ok(127.0.0.1:"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("⛔ WebSocket connection refused: 2 connections are open\n"),
              std::string::npos)
        << output;
}

TEST(WsServerLimits, ConnectionLimitSettingFallsBackOnUnusableValues) {
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::size_t>>{
             {"5", 5}, {"0", 64}, {"-1", 64}, {"many", 64}, {"7 ", 64}, {"", 64}}) {
        ScopedEnv limit("KORVU_WS_MAX_CONNECTIONS", text);
        EXPECT_EQ(bridge::WsServerOptions().max_connections, expected) << text;
    }
}

constexpr std::uint8_t kPing = 0x9;

// Sends a ping and waits for its pong: the server has read everything sent before.
void sync_with_server(tcp::socket& socket) {
    asio::write(socket, asio::buffer(client_frame(kPing, true, 4, "sync")));
    std::string pong(6, '\0');
    complete_or_throw(socket, [&](auto handler) {
        asio::async_read(socket, asio::buffer(pong), std::move(handler));
    });
    ASSERT_EQ(pong, std::string("\x8a\x04sync"));
}

TEST(WsServerLimits, MessagesHeldAcrossConnectionsAreBounded) {
    bridge::WsServerOptions options;
    options.pending_message_bytes = 1024 * 1024;
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    RunningWsServer server(on_command_thread([&](std::string_view text) {
                               if (text.starts_with("slow")) {
                                   started.set_value();
                                   released.wait();
                               }
                               return std::to_string(text.size());
                           }),
                           options);
    const std::string part(600 * 1024, 'a');
    asio::io_context context;

    // A message still arriving holds its bytes...
    tcp::socket arriving = raw_upgraded(context, server.port());
    asio::write(arriving, asio::buffer(client_frame(kText, false, part.size(), part)));
    sync_with_server(arriving);
    // ...so does one whose command is running...
    const std::string slow = "slow" + std::string(300 * 1024, 'b');
    tcp::socket running = raw_upgraded(context, server.port());
    asio::write(running, asio::buffer(client_frame(kText, true, slow.size(), slow)));
    started.get_future().wait();
    // ...and a message that would pass the bound closes its connection.
    const std::string small(200 * 1024, 'c');
    EXPECT_EQ(answer_to_frames(server.port(), client_frame(kText, false, small.size(), small)),
              server_close(1009));

    // The connections holding the bytes are served to the end.
    asio::write(arriving, asio::buffer(client_frame(kContinuation, true, 1, "a")));
    EXPECT_EQ(read_server_message(arriving), std::to_string(part.size() + 1));
    release.set_value();
    EXPECT_EQ(read_server_message(running), std::to_string(slow.size()));

    // Answered messages give their bytes back.
    tcp::socket later = raw_upgraded(context, server.port());
    asio::write(later, asio::buffer(client_frame(kText, true, part.size(), part)));
    EXPECT_EQ(read_server_message(later), std::to_string(part.size()));
}

}  // namespace
}  // namespace korvu::test
