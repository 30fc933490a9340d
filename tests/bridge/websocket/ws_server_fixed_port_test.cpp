// The bridge's WebSocket server on its real address, 127.0.0.1:48922.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "bridge/websocket/bridge_ws_server.hpp"
#include "support/config_home.hpp"
#include "ws_test_client.hpp"

namespace korvu::test {
namespace {

constexpr std::uint16_t kPort = 48922;

TEST(WsServerFixedPort, PortTakenWritesTheFatalLineAndReturns) {
    asio::io_context context;
    // Holding the port before the server starts makes its bind fail; the acceptor stays open until
    // the test ends, so the server cannot get the port on a second try.
    tcp::acceptor other(context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), kPort));
    ConfigHome home;

    // Both streams are captured before the call so the fatal line and the absence of any other
    // output can be compared exactly.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::vector<bridge::ServeState> told;
    // Returns: the thread would end here.
    bridge::run_bridge_ws_server(AppHandle(), bridge::bridge_ws_endpoint(), {},
                                 [&](const bridge::ServeState& state) { told.push_back(state); });
    const std::string error = testing::internal::GetCapturedStderr();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error,
              "❌ FATAL: WebSocket server failed to bind to 127.0.0.1:48922: Address already in use "
              "(os error 98)\n");
    EXPECT_EQ(output, "");
    // Whoever shows the state is told once that nothing serves, and why.
    ASSERT_EQ(told.size(), 1u);
    // The single state must report not serving, an empty address and only the OS reason, without
    // the "FATAL" prefix that goes to stderr.
    EXPECT_FALSE(told[0].serving);
    EXPECT_EQ(told[0].address, "");
    EXPECT_EQ(told[0].reason, "Address already in use (os error 98)");
}

TEST(WsServerFixedPort, ServesTheBridgeCommandsOnItsAddress) {
    ConfigHome home;
    testing::internal::CaptureStdout();
    // Told from the server's thread, which outlives this test.
    auto told = std::make_shared<std::promise<bridge::ServeState>>();
    // The server runs on a detached thread; the promise is held by a shared_ptr that the callback
    // copies, so it stays alive for a call that comes after this test's frame is gone.
    std::thread([told] {
        bridge::run_bridge_ws_server(
            AppHandle(), bridge::bridge_ws_endpoint(), {},
            [told](const bridge::ServeState& state) { told->set_value(state); });
    }).detach();

    asio::io_context context;
    std::unique_ptr<WsClient> client;
    // The server thread may not be listening yet: up to 200 tries 25 ms apart, about five seconds,
    // before the test gives up.
    for (int attempt = 0; attempt < 200 && !client; ++attempt) {
        try {
            client = connect_ws(context, kPort);
        } catch (const beast::system_error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ASSERT_TRUE(client) << "nothing listens on 127.0.0.1:48922";
    auto state = told->get_future();
    // The callback may come slightly after the socket accepts, so the test waits for it; the bound
    // makes a missing call fail instead of hanging the test.
    ASSERT_EQ(state.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const bridge::ServeState serving = state.get();
    EXPECT_TRUE(serving.serving);
    EXPECT_EQ(serving.address, "127.0.0.1:48922");
    EXPECT_EQ(serving.reason, "");
    EXPECT_EQ(
        exchange(*client, R"({"id":"r1","command":"KORVU_PING"})"),
        R"({"apiVersion":1,"id":"r1","success":true,"transport":"webSocket","type":"KORVU_READY"})");

    // The Host a browser sends for ws://localhost:48922 is admitted as well.
    HandshakeOptions options;
    options.host = "localhost:48922";
    options.origin = "http://localhost:5173";
    auto local = connect_ws(context, kPort, options);
    // "hello" is not JSON, so this reply shows that the connection got past the handshake and
    // reached the command parser.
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
