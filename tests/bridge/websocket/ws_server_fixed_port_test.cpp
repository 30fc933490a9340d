// The bridge's WebSocket server on its real address, 127.0.0.1:48922.

#include <gtest/gtest.h>

#include <thread>

#include "bridge/websocket/bridge_ws_server.hpp"
#include "support/config_home.hpp"
#include "ws_test_client.hpp"

namespace korvu::test {
namespace {

constexpr std::uint16_t kPort = 48922;

TEST(WsServerFixedPort, PortTakenWritesTheFatalLineAndReturns) {
    asio::io_context context;
    tcp::acceptor other(context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), kPort));
    ConfigHome home;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bridge::run_bridge_ws_server(AppHandle());  // returns: the thread would end here
    const std::string error = testing::internal::GetCapturedStderr();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error,
              "❌ FATAL: WebSocket server failed to bind to 127.0.0.1:48922: Address already in use "
              "(os error 98)\n");
    EXPECT_EQ(output, "");
}

TEST(WsServerFixedPort, ServesTheBridgeCommandsOnItsAddress) {
    ConfigHome home;
    testing::internal::CaptureStdout();
    std::thread([] { bridge::run_bridge_ws_server(AppHandle()); }).detach();

    asio::io_context context;
    std::unique_ptr<WsClient> client;
    for (int attempt = 0; attempt < 200 && !client; ++attempt) {
        try {
            client = connect_ws(context, kPort);
        } catch (const beast::system_error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ASSERT_TRUE(client) << "nothing listens on 127.0.0.1:48922";
    EXPECT_EQ(
        exchange(*client, R"({"id":"r1","command":"KORVU_PING"})"),
        R"({"apiVersion":1,"id":"r1","success":true,"transport":"webSocket","type":"KORVU_READY"})");

    // The Host a browser sends for ws://localhost:48922 is admitted as well.
    HandshakeOptions options;
    options.host = "localhost:48922";
    options.origin = "http://localhost:5173";
    auto local = connect_ws(context, kPort, options);
    EXPECT_EQ(exchange(*local, "hello"), R"({"message":"Invalid JSON structure","success":false})");

    close_ws(*client);
    close_ws(*local);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(
        output.starts_with("🚀 WebSocket server successfully listening on ws://127.0.0.1:48922\n"
                           "🟢 New WebSocket connection attempt from: Ok(127.0.0.1:"))
        << output;
    EXPECT_NE(
        output.find("🤝 Connection upgraded to WebSocket\n📩 Received command: KORVU_PING\n"),
        std::string::npos)
        << output;
}

}  // namespace
}  // namespace korvu::test
