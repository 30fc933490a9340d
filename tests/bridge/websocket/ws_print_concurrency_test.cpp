// Prints through the WebSocket server with the real converter and a private
// CUPS scheduler: prints of different connections run side by side, each
// connection's replies come in order, and every PDF arrives.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "bridge/commands/ws_request_handler.hpp"
#include "core/platform/platform_paths.hpp"
#include "support/cups_testbed.hpp"
#include "support/private_folders.hpp"
#include "support/real_converter.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "ws_test_client.hpp"

namespace korvu::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPrintsPerConnection = 5;
constexpr int kConnections = 8;
constexpr std::chrono::seconds kPrintDeadline{120};

std::string print_request(const std::string& id) {
    return R"({"id":")" + id + R"(","command":"PRINT_HTML","html":"<h1>Receipt )" + id +
           R"(</h1>"})";
}

std::string print_reply(const std::string& id) {
    return R"({"apiVersion":1,"id":")" + id +
           R"(","message":"Print job sent successfully","success":true,"type":"PRINT_HTML_RESULT"})";
}

// Sends the prints of one connection back to back, then reads their replies;
// true when each came, in order.
bool print_on_one_connection(std::uint16_t port, const std::string& name) {
    asio::io_context context;
    auto client = connect_ws(context, port);
    client->text(true);
    for (int i = 0; i < kPrintsPerConnection; ++i) {
        client->write(asio::buffer(print_request(name + "-" + std::to_string(i))));
    }
    bool in_order = true;
    for (int i = 0; i < kPrintsPerConnection; ++i) {
        const std::string reply = read_text(*client, kPrintDeadline);
        EXPECT_EQ(reply, print_reply(name + "-" + std::to_string(i)));
        in_order = in_order && reply == print_reply(name + "-" + std::to_string(i));
    }
    return in_order;
}

TEST(WsPrintConcurrency, PrintsOfDifferentConnectionsRunSideBySide) {
    CupsTestbed cups({"A"});
    PrivateFolders root("ws-prints");
    const fs::path converter = platform::converter_path(root / "data");
    install_real_converter(converter);

    AppHandle app;
    RunningWsServer server(
        [app](std::string_view text) { return bridge::handle_ws_request(app, text); });

    // One connection alone: its prints run one after another.
    const auto sequential_start = Clock::now();
    ASSERT_TRUE(print_on_one_connection(server.port(), "alone"));
    const auto one_connection = Clock::now() - sequential_start;

    // Eight connections at once.
    const auto parallel_start = Clock::now();
    std::vector<std::future<bool>> connections;
    for (int c = 0; c < kConnections; ++c) {
        connections.push_back(std::async(std::launch::async, [c, port = server.port()] {
            return print_on_one_connection(port, "c" + std::to_string(c));
        }));
    }
    for (auto& connection : connections) EXPECT_TRUE(connection.get());
    const auto all_connections = Clock::now() - parallel_start;

    // Run one after another, the eight would take eight times as long as one.
    const auto sequential = one_connection * kConnections;
    EXPECT_LT(all_connections, sequential / 2)
        << "8 connections: "
        << std::chrono::duration_cast<std::chrono::milliseconds>(all_connections).count()
        << " ms; one connection: "
        << std::chrono::duration_cast<std::chrono::milliseconds>(one_connection).count() << " ms";

    const std::size_t prints = kPrintsPerConnection * (kConnections + 1);
    EXPECT_EQ(cups.wait_for_pdfs("A", prints, 120).size(), prints);
}

}  // namespace
}  // namespace korvu::test
