// Prints through the WebSocket server with the real converter and a private
// CUPS scheduler: prints of different connections run side by side, each
// connection's replies come in order, every PDF arrives, and prints that hang
// never hold up the other commands.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "bridge/websocket/bridge_ws_server.hpp"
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
    RunningWsServer server(bridge::bridge_message_handler(app));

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

TEST(WsPrintConcurrency, HangingPrintsDoNotHoldUpTheOtherCommands) {
    CupsTestbed cups({"A"});
    PrivateFolders root("ws-hanging-prints");
    install_real_converter(platform::converter_path(root / "data"));
    AppHandle app;
    bridge::WsServerOptions options;
    options.print_threads = 2;
    options.command_threads = 2;
    auto server = running_bridge_server(app, options);

    // An image server that takes connections and never answers: the
    // converter waits for the image until the server goes (at the latest
    // before the WebSocket server, which waits for its prints).
    asio::io_context image_context;
    auto image_server = std::make_unique<tcp::acceptor>(
        image_context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const std::string html = R"(<h1>Waiting</h1><img src=\"http://127.0.0.1:)" +
                             std::to_string(image_server->local_endpoint().port()) +
                             R"(/logo.png\">)";

    // More hanging prints than there are print threads and command threads
    // together: the last ones wait in line.
    asio::io_context context;
    std::vector<std::unique_ptr<WsClient>> printing;
    for (int i = 0; i < 5; ++i) {
        printing.push_back(connect_ws(context, server->port()));
        printing.back()->text(true);
        printing.back()->write(asio::buffer(R"({"id":"p)" + std::to_string(i) +
                                            R"(","command":"PRINT_HTML","html":")" + html +
                                            R"("})"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the converters start

    auto other = connect_ws(context, server->port());
    other->text(true);
    const std::string printer =
        R"({"name":"A","displayName":"A","options":{"width":"80","height":"297","zoom":"1",)"
        R"("margin_top":"0","margin_bottom":"0","margin_left":"0","margin_right":"0",)"
        R"("orientation":"Portrait","copies":"1"}})";
    for (const auto& [request, reply_start] : std::vector<std::pair<std::string, std::string>>{
             {R"({"id":"l","command":"GET_PRINTERS"})", R"({"apiVersion":1,"id":"l","printers":[)"},
             {R"({"id":"s","command":"SAVE_PRINTER_CONFIG","printers":[)" + printer + "]}",
              R"({"apiVersion":1,"id":"s","message":"Printer configuration saved")"},
             {R"({"id":"g","command":"GET_PRINTER_CONFIG","printers":[)" + printer + "]}",
              R"({"apiVersion":1,"id":"g","printer":{)"},
             {R"({"id":"c","command":"GET_ALL_PRINTER_CONFIGS"})",
              R"({"apiVersion":1,"id":"c","printers":[)"},
             {R"({"id":"k","command":"KORVU_PING"})", R"({"apiVersion":1,"id":"k","success":true)"},
         }) {
        // The prints hang until the image server goes, so any answer at all
        // was not held behind them (alone each is answered well within a
        // second; a loaded sanitizer build stretches that).
        SCOPED_TRACE(request);
        other->write(asio::buffer(request));
        EXPECT_TRUE(read_text(*other, std::chrono::seconds(30)).starts_with(reply_start));
    }

    // Once the image server goes, the converters go on without the image and
    // every print is served.
    image_server.reset();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(read_text(*printing[i], kPrintDeadline), print_reply("p" + std::to_string(i)));
    }
}

}  // namespace
}  // namespace korvu::test
