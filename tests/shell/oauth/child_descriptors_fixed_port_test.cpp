// Programs the bridge starts (the converter, `lp`, `lpstat`, a browser) must not
// inherit the sockets of the servers that run meanwhile: a converter holding the
// listening socket keeps the port taken after the server has gone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ostream>  // Boost's string_view needs it before Beast

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "bridge/websocket/ws_server.hpp"
#include "callback_port_client.hpp"
#include "shell/oauth/callback_server.hpp"
#include "support/child_descriptors.hpp"

namespace korvu {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// The inodes of this machine's TCP sockets whose local port is `port`.
std::set<std::string> socket_inodes_on_port(std::uint16_t port) {
    std::set<std::string> inodes;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        if (std::stoul(local.substr(local.find(':') + 1), nullptr, 16) == port) {
            inodes.insert(inode);
        }
    }
    return inodes;
}

// This process's descriptors that hold one of `inodes`, with their descriptor flags.
std::vector<std::pair<int, int>> descriptors_of(const std::set<std::string>& inodes) {
    std::vector<std::pair<int, int>> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error).string();
        if (error || !target.starts_with("socket:[")) continue;
        if (!inodes.contains(target.substr(8, target.size() - 9))) continue;
        const int fd = std::stoi(entry.path().filename().string());
        found.emplace_back(fd, ::fcntl(fd, F_GETFD));
    }
    return found;
}

TEST(ChildDescriptors, AChildSeesOnlyItsStandardStreamsWhileBothServersAreOpen) {
    bridge::WsServer ws(tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0),
                        [](std::string_view text) { return std::string(text); });
    ASSERT_TRUE(ws.bind());
    std::thread ws_thread([&ws] { ws.run(); });

    asio::io_context context;
    beast::websocket::stream<tcp::socket> session(context);
    session.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), ws.port()));
    session.handshake("127.0.0.1:" + std::to_string(ws.port()), "/");
    session.text(true);
    session.write(asio::buffer(std::string("hello")));
    beast::flat_buffer reply;
    session.read(reply);
    EXPECT_EQ(beast::buffers_to_string(reply.data()), "hello");

    auto callback = std::async(std::launch::async, [] { return oauth::receive_oauth_callback(); });
    tcp::socket spare = test::connect_to_callback_port(context);
    ASSERT_TRUE(spare.is_open());
    // The server has accepted it once its side of the connection appears.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (descriptors_of(socket_inodes_on_port(5173)).size() < 2 &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    EXPECT_EQ(test::child_descriptor_list(), "0\n1\n2\n");

    // The callback server's own sockets (listening and accepted) are
    // close-on-exec from the start, for programs started by other means.
    const auto callback_sockets = descriptors_of(socket_inodes_on_port(5173));
    EXPECT_GE(callback_sockets.size(), 2u);
    for (const auto& [fd, flags] : callback_sockets) {
        EXPECT_TRUE(flags & FD_CLOEXEC) << "descriptor " << fd;
    }

    // So are the WebSocket server's, listening and accepted.
    const auto ws_sockets = descriptors_of(socket_inodes_on_port(ws.port()));
    EXPECT_GE(ws_sockets.size(), 2u);
    for (const auto& [fd, flags] : ws_sockets) {
        EXPECT_TRUE(flags & FD_CLOEXEC) << "descriptor " << fd;
    }

    asio::write(spare, asio::buffer(std::string("GET /auth?code=done HTTP/1.1\r\n\r\n")));
    EXPECT_EQ(callback.get(), "done");
    session.close(beast::websocket::close_code::normal);
    ws.stop();
    ws_thread.join();
}

}  // namespace
}  // namespace korvu
