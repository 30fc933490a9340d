// The WebSocket server's handling of one connection: the opening handshake,
// text, binary and control messages, closing, and the size limits.

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "bridge/websocket/ws_limits.hpp"
#include "ws_test_client.hpp"

namespace korvu::test {
namespace {

// Each request breaks one rule of the opening handshake and gets its own connection; the server
// must close without writing a single byte, so the read returns empty.
TEST(WsSession, RequestsThatAreNoOpeningHandshakeAreClosedWithoutAnswer) {
    RunningWsServer server(on_command_thread(echo_reply));
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    // The same key and upgrade headers appear in most cases, so each request differs from a valid
    // handshake only in the flaw its name gives.
    const std::string upgrade_headers =
        "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Key: "
        "dGhlIHNhbXBsZSBub25jZQ==\r\n";
    // "with a body" adds a Content-Length body to an otherwise valid upgrade; "header over 64 KiB"
    // carries a 70000-byte header, more than 65536; "not HTTP" starts with bytes that are no
    // request line.
    const std::map<std::string, std::string> requests = {
        {"plain GET", "GET / HTTP/1.1\r\n" + host + "\r\n"},
        {"POST",
         "POST / HTTP/1.1\r\n" + host + upgrade_headers + "Sec-WebSocket-Version: 13\r\n\r\n"},
        {"HTTP/1.0",
         "GET / HTTP/1.0\r\n" + host + upgrade_headers + "Sec-WebSocket-Version: 13\r\n\r\n"},
        {"version 12",
         "GET / HTTP/1.1\r\n" + host + upgrade_headers + "Sec-WebSocket-Version: 12\r\n\r\n"},
        {"no key",
         "GET / HTTP/1.1\r\n" + host +
             "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n\r\n"},
        {"Upgrade: h2c", "GET / HTTP/1.1\r\n" + host +
                             "Connection: Upgrade\r\nUpgrade: h2c\r\nSec-WebSocket-Key: "
                             "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"},
        {"with a body", "GET / HTTP/1.1\r\n" + host + upgrade_headers +
                            "Sec-WebSocket-Version: 13\r\nContent-Length: 4\r\n\r\nbody"},
        {"not HTTP", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n"},
        {"header over 64 KiB", "GET / HTTP/1.1\r\n" + host + "X-Fill: " + std::string(70000, 'a') +
                                   "\r\n" + upgrade_headers + "Sec-WebSocket-Version: 13\r\n\r\n"},
    };
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        asio::io_context context;
        tcp::socket socket = raw_connect(context, server.port());
        beast::error_code ignored;  // the server may close before everything is sent
        asio::write(socket, asio::buffer(request), ignored);
        // An empty result means the server closed the connection with no HTTP answer, not even an
        // error status.
        EXPECT_EQ(read_until_closed(socket), "");
    }
}

TEST(WsSession, HandshakeReadInManyTinyPiecesIsRefused) {
    RunningWsServer server(on_command_thread(echo_reply));
    asio::io_context context;
    tcp::socket socket = raw_connect(context, server.port());
    // Without Nagle's delay each 10-byte write leaves as its own segment instead of being merged,
    // so the server really gets many small reads.
    socket.set_option(tcp::no_delay(true));
    // 70 reads of 10 bytes each: more than 64 reads averaging under 128 bytes.
    const std::string padding = "GET / HTTP/1.1\r\nX-Slow: " + std::string(700, 'a');
    beast::error_code ec;
    // Writing stops at the first error because the server may close the connection before the
    // whole padding is sent.
    for (std::size_t offset = 0; offset < padding.size() && !ec; offset += 10) {
        asio::write(socket, asio::buffer(padding.substr(offset, 10)), ec);
        // The pause keeps the pieces apart when they arrive, so the server cannot read several of
        // them in one go.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_EQ(read_until_closed(socket), "");
}

TEST(WsSession, HandshakeWithAnyPathIsServed) {
    RunningWsServer server(on_command_thread(echo_reply));
    asio::io_context context;
    HandshakeOptions options;
    // The path and the query string are not checked; any target upgrades the same way.
    options.target = "/anything?x=1";
    auto client = connect_ws(context, server.port(), options);
    EXPECT_EQ(exchange(*client, "hi"), "reply:hi");
}

TEST(WsSession, RequestsOfOneConnectionAreAnsweredInOrder) {
    std::atomic<int> calls = 0;
    // The counter is atomic because the handler runs on a command thread rather than on the test
    // thread.
    RunningWsServer server(on_command_thread([&calls](std::string_view text) {
        // The first request takes longest, so any overtaking would show.
        if (calls++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return echo_reply(text);
    }));
    asio::io_context context;
    auto client = connect_ws(context, server.port());
    // All three messages are sent before any reply is read, so they wait together and a faster
    // later reply could come out first.
    client->text(true);
    for (const char* text : {"one", "two", "three"}) client->write(asio::buffer(std::string(text)));
    EXPECT_EQ(read_text(*client), "reply:one");
    EXPECT_EQ(read_text(*client), "reply:two");
    EXPECT_EQ(read_text(*client), "reply:three");
}

TEST(WsSession, BinaryMessagesAndPingsGetNoReplyMessage) {
    RunningWsServer server(on_command_thread(echo_reply));
    asio::io_context context;
    auto client = connect_ws(context, server.port());
    std::vector<std::string> pongs;
    // Pongs are collected as the client reads, so the pong to the ping arrives while the reply to
    // "after" is awaited.
    client->control_callback([&pongs](websocket::frame_type kind, beast::string_view payload) {
        if (kind == websocket::frame_type::pong) pongs.emplace_back(payload);
    });
    client->binary(true);
    // The binary message gets no reply; otherwise the first message read below would not be the
    // reply to "after".
    client->write(asio::buffer(std::string("\x01\x02 binary")));
    client->ping("are you there");
    // The first message that comes back is the reply to the text sent last.
    EXPECT_EQ(exchange(*client, "after"), "reply:after");
    // Exactly one pong, carrying the ping's payload unchanged.
    EXPECT_EQ(pongs, std::vector<std::string>{"are you there"});
}

TEST(WsSession, FragmentedTextMessageIsAnsweredOnce) {
    RunningWsServer server(on_command_thread(echo_reply));
    asio::io_context context;
    tcp::socket socket = raw_upgraded(context, server.port());
    // Three frames, one of them an empty continuation in the middle, form one message "abcdef"
    // that is handled once.
    asio::write(socket, asio::buffer(client_frame(kText, false, 3, "abc") +
                                     client_frame(kContinuation, false, 0, "") +
                                     client_frame(kContinuation, true, 3, "def")));
    EXPECT_EQ(read_server_message(socket), "reply:abcdef");
}

TEST(WsSession, CloseIsEchoedAndTheServerServesTheNextClient) {
    RunningWsServer server(on_command_thread(echo_reply));
    // The Close frame comes back with the status received, then the server
    // closes the connection.
    EXPECT_EQ(answer_to_frames(server.port(), client_frame(kClose, true, 2, "\x03\xe8")),
              server_close(1000));
    // The first two Close payload bytes are the status in big-endian order: 0x03E8 is 1000 and
    // 0x10E1 is 4321; the reply carries the same status.
    EXPECT_EQ(answer_to_frames(server.port(), client_frame(kClose, true, 5,
                                                           "\x10\xe1"
                                                           "bye")),
              server_close(4321));
    // After raw Close frames, a client's own close handshake still ends with the normal code, and
    // a new connection is served.
    asio::io_context context;
    auto client = connect_ws(context, server.port());
    close_ws(*client);
    EXPECT_EQ(client->reason().code, websocket::close_code::normal);
    auto next = connect_ws(context, server.port());
    EXPECT_EQ(exchange(*next, "next"), "reply:next");
}

TEST(WsSession, ProtocolErrorsCloseTheConnectionWithoutReply) {
    std::atomic<int> calls = 0;
    // The counter shows that no bad frame ever reached the handler.
    RunningWsServer server(on_command_thread([&calls](std::string_view text) {
        ++calls;
        return echo_reply(text);
    }));
    // The WebSocket layer fails the connection with a Close frame naming the
    // reason (RFC 6455 7.1.7) and closes it; no reply message is sent.
    EXPECT_EQ(answer_to_frames(server.port(), client_frame(kText, true, 2, "\xc3\x28")),
              server_close(1007));
    // The frame built with the extra false argument is refused as a protocol error, status 1002.
    EXPECT_EQ(answer_to_frames(server.port(), client_frame(kText, true, 2, "hi", false)),
              server_close(1002));
    // A continuation frame with no message begun before it is also a protocol error.
    EXPECT_EQ(answer_to_frames(server.port(), client_frame(kContinuation, true, 2, "hi")),
              server_close(1002));
    EXPECT_EQ(calls, 0);
}

TEST(WsSession, FramesAbove16MiBAndMessagesAbove64MiBAreRefused) {
    RunningWsServer server(
        on_command_thread([](std::string_view text) { return std::to_string(text.size()); }));
    // Sizes are written in terms of the library constants, so the test keeps up with any change to
    // them.
    const std::uint64_t frame_max = bridge::kWsMaxFrameBytes;
    const std::string full_frame(frame_max, 'a');

    // A frame one byte too long is refused on its header, before any payload.
    EXPECT_EQ(answer_to_frames(server.port(), client_frame(kText, true, frame_max + 1, "")),
              server_close(1009));
    // The per-frame check also applies to a continuation frame after a valid first frame.
    EXPECT_EQ(
        answer_to_frames(server.port(), client_frame(kText, false, 5, "aaaaa") +
                                            client_frame(kContinuation, true, frame_max + 1, "")),
        server_close(1009));
    EXPECT_EQ(answer_to_frames(server.port(), client_frame(kBinary, true, frame_max + 1, "")),
              server_close(1009));

    // Four full frames make the largest message; one byte more is refused.
    std::string largest = client_frame(kText, false, frame_max, full_frame);
    // With the first frame, largest holds three full frames, none of them final; each use appends
    // one more.
    for (int i = 0; i < 2; ++i)
        largest += client_frame(kContinuation, false, frame_max, full_frame);
    // Three full frames, a fourth non-final one and one more byte come to four frame maximums plus
    // one, one byte past the message bound.
    EXPECT_EQ(answer_to_frames(server.port(),
                               largest + client_frame(kContinuation, false, frame_max, full_frame) +
                                   client_frame(kContinuation, true, 1, "a")),
              server_close(1009));

    asio::io_context context;
    tcp::socket socket = raw_upgraded(context, server.port());
    // One full-size final frame is accepted and answered with its length.
    asio::write(socket, asio::buffer(client_frame(kText, true, frame_max, full_frame)));
    // Four full frames with the last one final form a message of exactly kWsMaxMessageBytes; the
    // reply below confirms that the bound equals four frames.
    asio::write(socket,
                asio::buffer(largest + client_frame(kContinuation, true, frame_max, full_frame)));
    EXPECT_EQ(read_server_message(socket), std::to_string(frame_max));
    EXPECT_EQ(read_server_message(socket), std::to_string(bridge::kWsMaxMessageBytes));
}

TEST(WsSession, ClientGoneDuringACommandDoesNotStopTheServer) {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> finished;
    RunningWsServer server(on_command_thread([&](std::string_view text) {
        if (text == "slow") {
            started.set_value();
            // The handler blocks here so the client can vanish while its command is still running.
            released.wait();
            finished.set_value();
        }
        return echo_reply(text);
    }));
    asio::io_context context;
    {
        auto client = connect_ws(context, server.port());
        client->text(true);
        client->write(asio::buffer(std::string("slow")));
        started.get_future().wait();
        // Closing the TCP socket sends no Close frame, so the server only learns the client is
        // gone when it reads or writes.
        client->next_layer().close();  // vanishes without a Close message
    }
    // Once released, the handler returns a reply for a connection that no longer exists.
    release.set_value();
    // Waiting for the handler to finish makes sure the failed reply was attempted before a new
    // client connects.
    finished.get_future().wait();
    auto next = connect_ws(context, server.port());
    EXPECT_EQ(exchange(*next, "next"), "reply:next");
}

TEST(WsSession, HandlerFailureEndsOnlyItsConnection) {
    const auto serve = [](std::string_view text) -> std::string {
        if (text == "boom") throw std::runtime_error("cannot serve");
        return echo_reply(text);
    };
    // The failure comes from the handler on the I/O thread, from a job on a
    // command thread, or from a job that job hands on to a print thread.
    const std::map<std::string, bridge::WsMessageHandler> handlers = {
        {"at once", [serve](std::string_view text) -> bridge::WsAnswer { return serve(text); }},
        {"command thread", on_command_thread(serve)},
        {"print thread",
         [serve](std::string_view text) -> bridge::WsAnswer {
             // The command job returns a second job for the print pool, so the exception comes
             // from two levels of handing on.
             return bridge::WsJob{bridge::WsPool::Commands, [serve, text]() -> bridge::WsAnswer {
                                      return bridge::WsJob{bridge::WsPool::Prints,
                                                           [serve, text]() -> bridge::WsAnswer {
                                                               return serve(text);
                                                           }};
                                  }};
         }},
    };
    // Each case gets a new server, so a failure that ended the whole server in one case cannot
    // hide behind another.
    for (const auto& [where, handler] : handlers) {
        SCOPED_TRACE(where);
        RunningWsServer server(handler);
        asio::io_context context;
        // This connection is opened before the failure so the test can check that an open
        // connection survives it.
        auto other = connect_ws(context, server.port());
        {
            auto client = connect_ws(context, server.port());
            client->text(true);
            client->write(asio::buffer(std::string("boom")));
            // A reply is a failure; read_text must throw because the server closed the connection,
            // and a timeout means it stayed open.
            try {
                ADD_FAILURE() << "a reply came: " << read_text(*client);
            } catch (const beast::system_error& error) {
                EXPECT_NE(error.code(), beast::error::timeout) << "the connection stayed open";
            }
        }
        EXPECT_EQ(exchange(*other, "still served"), "reply:still served");
        // New connections are still accepted after the failure.
        auto next = connect_ws(context, server.port());
        EXPECT_EQ(exchange(*next, "next"), "reply:next");
    }
}

}  // namespace
}  // namespace korvu::test
