// The WebSocket server in a process of its own whose descriptors run out: it
// keeps serving what is open, says once that it cannot accept, and accepts
// again when descriptors are free.

#include <gtest/gtest.h>

#include <regex>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_for.hpp"
#include "ws_test_client.hpp"

namespace korvu::test {
namespace {

using std::chrono::milliseconds;

const std::string kPing = R"({"id":"p","command":"KORVU_PING"})";
const std::string kReady =
    R"({"apiVersion":1,"id":"p","success":true,"transport":"webSocket","type":"KORVU_READY"})";
const std::string kAcceptFailed =
    "❌ WebSocket server could not accept a connection: Too many open files (os error 24); "
    "accepting again shortly\n";

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(WsDescriptorExhaustion, ServerOutOfDescriptorsServesOnAndAcceptsAgain) {
    TempDir home("ws-descriptors");
    ChildOptions options;
    options.program = KORVU_WS_BRIDGE_SERVER;
    // Few descriptors, and neither the connection cap nor the handshake
    // time-out in the way of running out of them.
    options.arguments = {"--max-open-files",       "40",    "--max-connections", "1000",
                         "--handshake-timeout-ms", "600000"};
    options.environment = home_environment(home.path().string());
    ChildProcess server(options);

    std::smatch match;
    const std::regex listening("ws://127\\.0\\.0\\.1:([0-9]+)\n");
    std::string output;
    ASSERT_TRUE(wait_for([&] {
        output = server.unread_output();
        return std::regex_search(output, match, listening);
    })) << output
        << server.error_output();
    const auto port = static_cast<std::uint16_t>(std::stoi(match[1]));

    asio::io_context context;
    auto open = connect_ws(context, port);
    EXPECT_EQ(exchange(*open, kPing), kReady);

    // Far more idle connections than the server has descriptors for: the rest
    // wait in the listen queue.
    std::vector<tcp::socket> idle;
    for (int i = 0; i < 80; ++i) idle.push_back(raw_connect(context, port));
    ASSERT_TRUE(wait_for([&] {
        return server.error_output().find(kAcceptFailed) != std::string::npos;
    })) << server.error_output();

    // Accepting is retried meanwhile; the open connection is served on.
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(exchange(*open, kPing), kReady);

    idle.clear();
    auto next = connect_ws(context, port);
    EXPECT_EQ(exchange(*next, kPing), kReady);
    EXPECT_EQ(exchange(*open, kPing), kReady);

    // The failure was logged once, and the process lives on.
    EXPECT_EQ(count_of(server.error_output(), kAcceptFailed), 1u) << server.error_output();
    EXPECT_TRUE(server.wait(milliseconds(0)).timed_out) << server.error_output();
}

}  // namespace
}  // namespace korvu::test
