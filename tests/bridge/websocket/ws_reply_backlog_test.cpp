// Replies that wait for a peer which does not read them: they hold no share of
// the memory bound on received messages, a peer that takes no byte of its
// reply for the write time-out is cut off, and one that reads slowly is served
// to the end; meanwhile every other client is answered at once.

#include <gtest/gtest.h>

#include "support/config_home.hpp"
#include "support/scoped_env.hpp"
#include "ws_test_client.hpp"

namespace korvu::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// An id larger than what the server's send buffer (at most 4 MiB on loopback)
// and a small receive buffer of the client hold together: its reply stays
// waiting for as long as the client does not read.
constexpr std::size_t kIdBytes = 8 * 1024 * 1024;
constexpr int kSmallReceiveBuffer = 8 * 1024;

std::string ping_with_id(const std::string& id) {
    return R"({"id":")" + id + R"(","command":"KORVU_PING"})";
}

std::string ping_reply(const std::string& id) {
    return R"({"apiVersion":1,"id":")" + id +
           R"(","success":true,"transport":"webSocket","type":"KORVU_READY"})";
}

// The bytes of the server's frame for `reply`: a 10-byte header from 64 KiB on.
std::size_t frame_size(const std::string& reply) {
    return reply.size() + (reply.size() > 0xffff ? 10 : reply.size() >= 126 ? 4 : 2);
}

// A client that sends a ping with a large id and then reads nothing; returns
// once the server has begun to write the reply.
tcp::socket stuck_client(asio::io_context& context, std::uint16_t port, const std::string& id) {
    tcp::socket socket = raw_upgraded(context, port, kSmallReceiveBuffer);
    const std::string request = ping_with_id(id);
    asio::write(socket, asio::buffer(client_frame(kText, true, request.size(), request)));
    const auto deadline = Clock::now() + kReadDeadline;
    while (socket.available() == 0) {
        if (Clock::now() > deadline) throw std::runtime_error("no reply began");
        std::this_thread::sleep_for(milliseconds(10));
    }
    return socket;
}

TEST(WsReplyBacklog, PeersThatNeverReadHoldNoBudgetAndAreCutOffAfterTheWriteTimeout) {
    ConfigHome home;
    AppHandle app;
    bridge::WsServerOptions options;
    // Exactly the four large requests fit into the bound on received messages.
    options.pending_message_bytes = 4 * ping_with_id(std::string(kIdBytes, 'a')).size();
    options.write_timeout = milliseconds(1500);
    auto server = running_bridge_server(app, options);
    asio::io_context context;

    std::vector<tcp::socket> stuck;
    for (char c : std::string("abcd")) {
        stuck.push_back(stuck_client(context, server->port(), std::string(kIdBytes, c)));
    }
    const auto replies_began = Clock::now();

    // Every other client is answered at once, small requests and large ones.
    auto other = connect_ws(context, server->port());
    const milliseconds one_second(1000);
    other->text(true);
    struct Exchange {
        std::string request;
        std::string reply_start;
    };
    for (const Exchange& e : std::vector<Exchange>{
             {ping_with_id("p"), ping_reply("p")},
             {R"({"id":"l","command":"GET_PRINTERS"})", R"({"apiVersion":1,"id":"l","printers":[)"},
             {R"({"id":"c","command":"GET_ALL_PRINTER_CONFIGS"})",
              R"({"apiVersion":1,"id":"c","printers":[)"},
         }) {
        SCOPED_TRACE(e.request);
        other->write(asio::buffer(e.request));
        EXPECT_TRUE(read_text(*other, one_second).starts_with(e.reply_start));
    }
    const std::string large_id(kIdBytes, 'e');
    other->write(asio::buffer(ping_with_id(large_id)));
    EXPECT_EQ(read_text(*other), ping_reply(large_id));

    // Past the write time-out, each stuck connection has been reset: reading
    // now gives what its buffers held, never the whole reply.
    std::this_thread::sleep_until(replies_began + options.write_timeout + milliseconds(1000));
    for (tcp::socket& socket : stuck) {
        const std::size_t received = read_until_closed(socket, milliseconds(5000)).size();
        EXPECT_GT(received, 0u);
        EXPECT_LT(received, frame_size(ping_reply(std::string(kIdBytes, 'a'))));
    }
    // The other client is still served.
    other->write(asio::buffer(ping_with_id("after")));
    EXPECT_EQ(read_text(*other, one_second), ping_reply("after"));
}

TEST(WsReplyBacklog, PeerThatKeepsReadingGetsItsWholeReplyPastTheWriteTimeout) {
    ConfigHome home;
    AppHandle app;
    bridge::WsServerOptions options;
    options.write_timeout = milliseconds(1600);
    auto server = running_bridge_server(app, options);
    asio::io_context context;
    const std::string id(kIdBytes, 's');
    tcp::socket socket = stuck_client(context, server->port(), id);

    // Half a megabyte at a time with pauses well below the time-out (the server
    // looks at the peer's progress four times per time-out, and a loaded
    // machine stretches a pause): the whole transfer takes several times the
    // time-out.
    const std::size_t expected = frame_size(ping_reply(id));
    std::string received;
    const auto start = Clock::now();
    char chunk[64 * 1024];
    while (received.size() < expected) {
        std::this_thread::sleep_for(milliseconds(500));
        const std::size_t until = std::min(expected, received.size() + 512 * 1024);
        while (received.size() < until) {
            const std::size_t count = complete_or_throw(socket, [&](auto handler) {
                socket.async_read_some(
                    asio::buffer(chunk, std::min(sizeof chunk, until - received.size())),
                    std::move(handler));
            });
            received.append(chunk, count);
        }
    }
    EXPECT_GT(Clock::now() - start, 3 * options.write_timeout);
    EXPECT_EQ(received.substr(10), ping_reply(id));
}

// A write time-out too large to hold is the longest one: a reply waiting for
// a peer that reads late is not cut off at once.
TEST(WsReplyBacklog, HugeWriteTimeoutSettingStillDeliversTheReplyToASlowReader) {
    ConfigHome home;
    ScopedEnv timeout("KORVU_WS_WRITE_TIMEOUT_MS", "9223372036854775807");
    AppHandle app;
    auto server = running_bridge_server(app);  // the time-out from the setting
    asio::io_context context;
    const std::string id(kIdBytes, 'h');
    tcp::socket socket = stuck_client(context, server->port(), id);
    std::this_thread::sleep_for(milliseconds(1500));

    const std::size_t expected = frame_size(ping_reply(id));
    std::string received(expected, '\0');
    complete_or_throw(socket, [&](auto handler) {
        asio::async_read(socket, asio::buffer(received), std::move(handler));
    });
    EXPECT_EQ(received.substr(10), ping_reply(id));
}

TEST(WsReplyBacklog, WriteTimeoutSettingFallsBackOnUnusableValues) {
    for (const auto& [text, expected] :
         std::vector<std::pair<std::optional<std::string>, long>>{{"250", 250},
                                                                  {std::nullopt, 30000},
                                                                  {"0", 30000},
                                                                  {"-5", 30000},
                                                                  {"2s", 30000},
                                                                  {"", 30000}}) {
        ScopedEnv timeout("KORVU_WS_WRITE_TIMEOUT_MS", text);
        EXPECT_EQ(bridge::WsServerOptions().write_timeout, milliseconds(expected))
            << text.value_or("unset");
    }
}

}  // namespace
}  // namespace korvu::test
