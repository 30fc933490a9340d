// The WebSocket server in a process of its own, given many large messages one
// after another (prints of 20 MiB pages, pings near the 64 MiB message limit):
// once idle again, the process gives the memory back.

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/process_memory.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_for.hpp"
#include "ws_test_client.hpp"

namespace korvu::test {
namespace {

TEST(WsMemory, IdleServerGivesBackTheMemoryOfLargeMessages) {
    TempDir home("ws-memory");
    ChildOptions options;
    options.program = KORVU_WS_BRIDGE_SERVER;
    options.environment = large_print_environment(home.path());
    ChildProcess server(options);

    const std::string listening = "ws://127.0.0.1:";
    std::string output;
    ASSERT_TRUE(wait_for([&] {
        output = server.unread_output();
        const auto at = output.find(listening);
        return at != std::string::npos && output.find('\n', at) != std::string::npos;
    })) << output
        << server.error_output();
    const auto port = static_cast<std::uint16_t>(
        std::stoi(output.substr(output.find(listening) + listening.size())));

    asio::io_context context;
    auto client = connect_ws(context, port);
    client->text(true);
    for (int i = 0; i < kLargePrints; ++i) {
        const std::string id = std::string("p") + std::to_string(i);
        client->write(asio::buffer(large_print_request(id)));
        const std::string reply = read_text(*client, kLargeReplyDeadline);
        ASSERT_TRUE(is_large_print_reply(reply, id)) << reply.substr(0, 300);
    }
    for (int i = 0; i < kLargePings; ++i) {
        client->write(asio::buffer(large_ping_request(kLargePingBytes)));
        ASSERT_EQ(read_text(*client, kLargeReplyDeadline),
                  R"({"apiVersion":1,"id":"big","success":true,"transport":"webSocket","type":"KORVU_READY"})");
    }

    expect_idle_memory_given_back(server.pid());
    // The connection is served on as before.
    client->write(asio::buffer(std::string(R"({"id":"s","command":"KORVU_PING"})")));
    EXPECT_EQ(read_text(*client),
              R"({"apiVersion":1,"id":"s","success":true,"transport":"webSocket","type":"KORVU_READY"})");
}

}  // namespace
}  // namespace korvu::test
