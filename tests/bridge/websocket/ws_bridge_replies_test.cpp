// The WebSocket server with the bridge's own request handler: what a client
// sees for readable, unreadable and unknown requests.

#include <gtest/gtest.h>

#include "bridge/websocket/bridge_ws_server.hpp"
#include "support/config_home.hpp"
#include "ws_test_client.hpp"

namespace korvu::test {
namespace {

TEST(WsBridgeReplies, TextThatIsNoRequestIsAnsweredAndTheConnectionStays) {
    ConfigHome home;
    AppHandle app;
    RunningWsServer server(bridge::bridge_message_handler(app));
    asio::io_context context;
    auto client = connect_ws(context, server.port());

    // Captured across all three exchanges, since the handler's diagnostic lines go to standard
    // output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(exchange(*client, "hello"),
              R"({"message":"Invalid JSON structure","success":false})");
    // The trailing space makes the command unknown, so names are matched exactly; the connection
    // still answers after the unreadable text above.
    EXPECT_EQ(exchange(*client, R"({"id":"a","command":"KORVU_PING "})"),
              R"({"id":"a","success":false,"message":"Unknown command"})");
    // Without an id in the request, the reply still carries "id":null.
    EXPECT_EQ(
        exchange(*client, R"({"command":"KORVU_PING"})"),
        R"({"apiVersion":1,"id":null,"success":true,"transport":"webSocket","type":"KORVU_READY"})");
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("❌ Failed to parse WebSocket message: "), std::string::npos) << output;
    // The logged command keeps its trailing space right before the line feed.
    EXPECT_NE(output.find("📩 Received command: KORVU_PING \n"), std::string::npos) << output;
}

}  // namespace
}  // namespace korvu::test
