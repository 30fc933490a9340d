// Which pages and which Host names the WebSocket server admits, as rules and
// over real connections.

#include <gtest/gtest.h>

#include <sstream>

#include "bridge/websocket/handshake_policy.hpp"
#include "core/settings/settings.hpp"
#include "support/scoped_env.hpp"
#include "ws_test_client.hpp"

namespace korvu::test {
namespace {

TEST(OriginAllowed, PatternsAreExactOriginsOrAPortOrNameWildcard) {
    const std::vector<std::string> patterns = {
        "chrome-extension://pfhdkbanmcejgoilpbkfmahdcjenogib", "moz-extension://*",
        "http://localhost:*", "https://app.example.com"};
    const std::vector<std::pair<std::string, bool>> cases = {
        {"chrome-extension://pfhdkbanmcejgoilpbkfmahdcjenogib", true},
        {"chrome-extension://pfhdkbanmcejgoilpbkfmahdcjenogia", false},
        {"chrome-extension://pfhdkbanmcejgoilpbkfmahdcjenogibx", false},
        {"moz-extension://0b7e7d1c-2f3a-4b5c-9d8e-1a2b3c4d5e6f", true},
        {"moz-extension://", false},
        {"moz-extension://abc/def", false},
        {"moz-extension://abc.evil.com", false},
        {"http://localhost:3000", true},
        {"HTTP://LOCALHOST:3000", true},
        {"http://localhost:", false},
        {"http://localhost", false},
        {"http://localhost:3000.evil.com", false},
        {"http://localhost:123456", false},
        {"http://localhost.evil.com:80", false},
        {"https://localhost:3000", false},
        {"https://app.example.com", true},
        {"https://app.example.com:443", false},
        {"https://app.example.com.evil.com", false},
        {"https://evil.example", false},
        {"null", false},
        {"", false},
    };
    // Streaming `origin` into the failure message names the case that failed, since the loop
    // shares a single test.
    for (const auto& [origin, allowed] : cases) {
        EXPECT_EQ(bridge::origin_allowed(origin, patterns), allowed) << origin;
    }
    // With an empty pattern list no origin is admitted, not even one that a pattern elsewhere
    // would take.
    EXPECT_FALSE(bridge::origin_allowed("http://localhost:3000", {}));
}

TEST(OriginAllowed, BuiltInListTakesLoopbackPagesAndExtensionsOnly) {
    // Unsetting the variable makes settings::allowed_origins() return its built-in list rather
    // than one parsed from the environment.
    ScopedEnv unset("KORVU_ALLOWED_ORIGINS", std::nullopt);
    const auto patterns = settings::allowed_origins();
    for (const char* origin :
         {"http://localhost:5173", "https://127.0.0.1:8443", "http://127.0.0.1",
          "moz-extension://9f3c2a", "chrome-extension://pfhdkbanmcejgoilpbkfmahdcjenogib"}) {
        EXPECT_TRUE(bridge::origin_allowed(origin, patterns)) << origin;
    }
    // These stay refused under the built-in list: a public site, a LAN address, the literal "null"
    // origin, and a Chrome extension whose id differs from the listed one.
    for (const char* origin : {"https://example.com", "http://192.168.1.5:8080", "null",
                               "chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
        EXPECT_FALSE(bridge::origin_allowed(origin, patterns)) << origin;
    }
}

TEST(HostAllowed, OnlyLoopbackNamesWithTheListeningPort) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"127.0.0.1:48922", true},   {"localhost:48922", true},
        {"LocalHost:48922", true},   {"127.0.0.1:48923", false},
        {"127.0.0.1", false},        {"localhost", false},
        {"evil.com:48922", false},   {"localhost.:48922", false},
        {"127.0.0.2:48922", false},  {"[::1]:48922", false},
        {"x127.0.0.1:48922", false}, {"127.0.0.1:048922", false},
        {":48922", false},           {"", false},
    };
    for (const auto& [host, allowed] : cases) {
        EXPECT_EQ(bridge::host_allowed(host, 48922), allowed) << host;
    }
}

// Everything the server sends in answer to a hand-made handshake, up to the
// end of the connection (or, once upgraded, the answer's head).
std::string raw_handshake(std::uint16_t port, const std::string& extra_headers,
                          const std::string& host, const std::string& target = "/bridge") {
    // Builds the request by hand rather than through a WebSocket client, so tests can send
    // duplicate headers, odd request targets and foreign Host values that a client library would
    // not produce.
    asio::io_context context;
    tcp::socket socket = raw_connect(context, port);
    // The fixed handshake headers come first, then `extra_headers`, then the blank line that ends
    // the head. An empty `extra_headers` therefore gives a plain, valid upgrade request carrying
    // no Origin.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                                "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                                "Sec-WebSocket-Version: 13\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
                                extra_headers + "\r\n";
    asio::write(socket, asio::buffer(request));
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    // The read is bounded by kReadDeadline. Any error, such as a time-out or the socket closing
    // before a full response head, makes the function return an empty string. Every `starts_with`
    // check in the tests then fails on it.
    const auto [ec, count] = complete_within(
        socket,
        [&](auto handler) { http::async_read(socket, buffer, response, std::move(handler)); },
        kReadDeadline);
    if (ec) return "";
    std::ostringstream answer;
    // Streaming the parsed response writes back its status line and headers, so callers can match
    // the exact status text and search for header names.
    answer << response;
    return answer.str();
}

TEST(WsHandshake, OriginsOutsideTheListAndForeignHostsGet403) {
    // The list is comma-separated with spaces around entries. It gives one exact origin and one
    // localhost port wildcard.
    ScopedEnv origins("KORVU_ALLOWED_ORIGINS", "https://app.example.com, http://localhost:*");
    RunningWsServer server(on_command_thread(echo_reply));
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    asio::io_context context;

    // Served: an allowed Origin, no Origin (a local program), a localhost Host.
    for (const char* origin : {"https://app.example.com", "http://localhost:8080"}) {
        HandshakeOptions options;
        options.origin = origin;
        auto client = connect_ws(context, server.port(), options);
        EXPECT_EQ(exchange(*client, origin), std::string("reply:") + origin);
    }
    {
        // The default options send no Origin header, as a local program would, and that is
        // admitted.
        auto client = connect_ws(context, server.port());
        EXPECT_EQ(exchange(*client, "no origin"), "reply:no origin");
    }
    {
        HandshakeOptions options;
        options.host = "localhost:" + std::to_string(server.port());
        auto client = connect_ws(context, server.port(), options);
        EXPECT_EQ(exchange(*client, "localhost"), "reply:localhost");
    }

    // Capture starts only after the admitted clients have finished. Any handshake line seen later
    // must therefore come from one of the refused requests.
    testing::internal::CaptureStdout();
    // The third case sends two Origin headers and is refused although the first is allowed; the
    // log names the first. The fourth sends an allowed Origin with a foreign Host, so the Host
    // check holds regardless of Origin. The last uses a loopback name with the wrong port.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"Origin: https://evil.example\r\n", host},
        {"Origin: null\r\n", host},
        {"Origin: https://app.example.com\r\nOrigin: https://evil.example\r\n", host},
        {"Origin: https://app.example.com\r\n",
         "rebound.evil.example:" + std::to_string(server.port())},
        {"", "127.0.0.1:1"},
    };
    for (const auto& [headers, request_host] : refused) {
        SCOPED_TRACE(headers + request_host);
        const std::string answer = raw_handshake(server.port(), headers, request_host);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 403 Forbidden\r\n")) << answer;
        // A 403 must carry no Sec-WebSocket-Accept, so no client can mistake the refusal for an
        // upgrade.
        EXPECT_EQ(answer.find("Sec-WebSocket-Accept"), std::string::npos);
    }
    const std::string log = testing::internal::GetCapturedStdout();
    for (const std::string& line : std::vector<std::string>{
             "⛔ WebSocket handshake refused for Origin: https://evil.example\n",
             "⛔ WebSocket handshake refused for Origin: null\n",
             "⛔ WebSocket handshake refused for Origin: https://app.example.com\n",
             "⛔ WebSocket handshake refused for Host: rebound.evil.example:" +
                 std::to_string(server.port()) + "\n",
             "⛔ WebSocket handshake refused for Host: 127.0.0.1:1\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "in:\n" << log;
    }
    EXPECT_EQ(log.find("🤝"), std::string::npos) << log;
}

// No ScopedEnv is set here and no Origin is sent, so only the request line and Host rules decide.
// Each 400 below is about the request's form, not about which pages are allowed.
TEST(WsHandshake, RequestsNamingAnotherServerOrTwoHostsGet400) {
    RunningWsServer server(on_command_thread(echo_reply));
    const std::string port = std::to_string(server.port());
    const std::string host = "127.0.0.1:" + port;
    const std::string key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    struct Case {
        std::string name;
        std::string headers;
        std::string host;
        std::string target;
        std::string status;
    };
    // An absolute-form target is accepted only when it names this loopback host and port; ws and
    // localhost are fine. A second Host header is refused even when it is identical, and so is a
    // repeated Sec-WebSocket-Key.
    const std::vector<Case> cases = {
        {"origin form", "", host, "/bridge?x=1", "101"},
        {"absolute form naming this server", "", host, "http://" + host + "/bridge", "101"},
        {"absolute form, ws and localhost", "", host, "ws://localhost:" + port, "101"},
        {"second Host, the good one first", "Host: evil.example\r\n", host, "/", "400"},
        {"second Host, the same", "Host: " + host + "\r\n", host, "/", "400"},
        {"second Host, a foreign one first", "Host: " + host + "\r\n", "evil.example", "/", "400"},
        {"absolute form naming another host", "", host, "http://evil.example/bridge", "400"},
        {"absolute form naming another port", "", host, "http://127.0.0.1:1/", "400"},
        {"absolute form without a port", "", host, "http://127.0.0.1/", "400"},
        {"absolute form with user information", "", host, "http://x@" + host + "/", "400"},
        {"asterisk form", "", host, "*", "400"},
        {"no path", "", host, "bridge", "400"},
        {"second key", key, host, "/", "400"},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = raw_handshake(server.port(), c.headers, c.host, c.target);
        // The space after the code keeps, for example, "101" from matching a longer status such as
        // "1010".
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + c.status + " ")) << answer;
        if (c.status == "400") {
            EXPECT_NE(answer.find("Bad Request"), std::string::npos) << answer;
        }
    }
    // A malformed request is refused before its Host is looked at: nothing is logged.
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("⛔"), std::string::npos);
}

// Cut values end with "…" and the full byte count in parentheses. A value of exactly 256
// characters is logged whole.
TEST(WsHandshake, RefusedValuesAreLoggedCutTo256Characters) {
    ScopedEnv origins("KORVU_ALLOWED_ORIGINS", "https://app.example.com");
    RunningWsServer server(on_command_thread(echo_reply));
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    // The length is 8 + 60000 + 8 = 60016 bytes, the number the log line must report.
    const std::string long_origin = "https://" + std::string(60000, 'o') + ".example";
    const std::string long_host = std::string(30000, 'h') + ":" + std::to_string(server.port());
    const std::string accents = [] {
        std::string text;
        // 300 two-byte characters make 600 bytes. The cut counts characters, so the logged prefix
        // is 256 whole é (512 bytes) and never splits a UTF-8 sequence.
        for (int i = 0; i < 300; ++i) text += "\xC3\xA9";  // é
        return text;
    }();
    // 8 + 248 = 256 characters, right at the limit, so the line carries no ellipsis and no byte
    // count.
    const std::string exact = "https://" + std::string(248, 'x');  // 256 characters

    testing::internal::CaptureStdout();
    for (const auto& [headers, request_host] :
         std::vector<std::pair<std::string, std::string>>{{"Origin: " + long_origin + "\r\n", host},
                                                          {"Origin: " + accents + "\r\n", host},
                                                          {"Origin: " + exact + "\r\n", host},
                                                          {"", long_host}}) {
        EXPECT_TRUE(
            raw_handshake(server.port(), headers, request_host).starts_with("HTTP/1.1 403"));
    }
    const std::string log = testing::internal::GetCapturedStdout();

    std::string first_accents;
    for (int i = 0; i < 256; ++i) first_accents += "\xC3\xA9";
    for (const std::string& line : std::vector<std::string>{
             "⛔ WebSocket handshake refused for Origin: " + long_origin.substr(0, 256) +
                 "… (60016 bytes)\n",
             "⛔ WebSocket handshake refused for Origin: " + first_accents + "… (600 bytes)\n",
             "⛔ WebSocket handshake refused for Origin: " + exact + "\n",
             "⛔ WebSocket handshake refused for Host: " + long_host.substr(0, 256) + "… (" +
                 std::to_string(long_host.size()) + " bytes)\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line.substr(0, 80);
    }
    // Four cut lines, the longest about 512 bytes of value, fit well under 4 KiB. Any value logged
    // in full would push the log past it.
    EXPECT_LT(log.size(), 4 * 1024u) << "the log holds more than the four cut lines";
}

TEST(WsHandshake, BeastClientSeesTheRefusal) {
    ScopedEnv origins("KORVU_ALLOWED_ORIGINS", "https://app.example.com");
    RunningWsServer server(on_command_thread(echo_reply));
    asio::io_context context;
    HandshakeOptions options;
    options.origin = "https://evil.example";
    try {
        connect_ws(context, server.port(), options);
        FAIL() << "handshake succeeded";
    } catch (const beast::system_error& error) {
        EXPECT_EQ(error.code(), websocket::error::upgrade_declined);
    }
}

TEST(WsHandshake, RefusalsBeyondTheFirstOfARunAreCountedPerInterval) {
    // A page retrying all the time: the first refusals are logged whole, the
    // rest as one count per interval, and a new run after a quiet interval is
    // logged whole again.
    ScopedEnv origins("KORVU_ALLOWED_ORIGINS", "https://app.example.com");
    bridge::WsServerOptions options;
    // With a 1000 ms interval, the count lines read "in the last 1 s".
    options.refusal_count_interval = std::chrono::milliseconds(1000);
    const auto server = running_bridge_server(AppHandle(), options);
    const std::string host = "127.0.0.1:" + std::to_string(server->port());
    constexpr int kBurst = 300;
    // The number of refusals logged whole comes from the bridge header, so the test follows any
    // change to it.
    constexpr int kWhole = static_cast<int>(bridge::kWsRefusalsLoggedWhole);

    testing::internal::CaptureStdout();
    int forbidden = 0;
    for (int i = 0; i < kBurst; ++i) {
        // A distinct Origin per request lets each whole line be matched to its index in the burst.
        const std::string origin = "Origin: https://page" + std::to_string(i) + ".example\r\n";
        forbidden += raw_handshake(server->port(), origin, host).starts_with("HTTP/1.1 403 ");
    }
    // The burst's last interval ends with its count, the next one without a
    // refusal ends the run.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_TRUE(raw_handshake(server->port(), "Origin: https://again.example\r\n", host)
                    .starts_with("HTTP/1.1 403 "));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(forbidden, kBurst);

    // The refusals' lines (each connection has its line as well).
    std::vector<std::string> lines;
    std::istringstream lines_of(log);
    for (std::string line; std::getline(lines_of, line);) {
        // Only lines beginning with ⛔ are kept; other log lines per connection are dropped.
        if (line.starts_with("⛔")) lines.push_back(line);
    }
    // At least the whole lines, one count line and the final whole line must be present, or the
    // indexing below would read past the end.
    ASSERT_GE(lines.size(), kWhole + 2u) << log;
    for (int i = 0; i < kWhole; ++i) {
        EXPECT_EQ(lines[i], "⛔ WebSocket handshake refused for Origin: https://page" +
                                std::to_string(i) + ".example");
    }
    const std::string count_head = "⛔ WebSocket handshake refused ";
    const std::string count_tail = " more times in the last 1 s";
    int counted = 0;
    // Lines between the whole ones and the last are count lines; `i + 1 < size` leaves out the
    // final "again" line.
    for (std::size_t i = kWhole; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        ASSERT_TRUE(line.starts_with(count_head) && line.ends_with(count_tail)) << line;
        const std::string number = line.substr(
            count_head.size(), line.size() - count_head.size() - count_tail.size());
        // Checking for digits only rejects signs or spaces that std::stoi would otherwise accept.
        ASSERT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << line;
        counted += std::stoi(number);
    }
    // With kBurst = 300 and K lines logged whole, the counts must add up to 300 − K. This shows no
    // refusal is lost or counted twice across intervals.
    EXPECT_EQ(counted, kBurst - kWhole);
    EXPECT_EQ(lines.back(), "⛔ WebSocket handshake refused for Origin: https://again.example");
    // A count line per interval of the burst, however long it took.
    EXPECT_LE(lines.size(), kWhole + 10u) << log;
}

}  // namespace
}  // namespace korvu::test
