#include <gtest/gtest.h>

#include <ostream>  // Boost's string_view needs it before Beast

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "callback_port_client.hpp"
#include "core/process/process_runner.hpp"
#include "shell/oauth/callback_server.hpp"
#include "shell/oauth/oauth_commands.hpp"
#include "shell/oauth/oauth_result_slot.hpp"
#include "support/headless_chromium.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_for.hpp"

namespace korvu::oauth {
namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

// The page sent with every 200 answer. Counting its characters gives 97, which is the
// Content-Length that AnswersEachKindOfCallback expects.
const std::string kPage =
    "<html><body><script>window.close();</script>Login complete. You can close this "
    "tab.</body></html>";

using test::kCallbackEndpoint;

tcp::socket connect_to_server(net::io_context& context) {
    return test::connect_to_callback_port(context);
}

// Only the parts of an answer the tests compare. A header the server did not send reads as an
// empty string, because Beast's field lookup yields an empty value for a missing field.
struct Reply {
    unsigned status = 0;
    std::string content_type;
    std::string content_length;
    std::string body;
};

// Sends `request` byte for byte, as a browser or client would, and reads the answer.
Reply exchange(const std::string& request) {
    // Each call has its own io_context, so exchanges on different threads share no I/O state.
    net::io_context context;
    tcp::socket socket = connect_to_server(context);
    net::write(socket, net::buffer(request));
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    boost::system::error_code error;
    // A read error is only a non-fatal expectation, so the Reply still comes back, built from
    // whatever was parsed.
    http::read(socket, buffer, response, error);
    EXPECT_FALSE(error) << error.message();
    return Reply{response.result_int(), std::string(response[http::field::content_type]),
                 std::string(response[http::field::content_length]), response.body()};
}

// The target is pasted in without escaping, so cases can carry raw characters such as { or |, as
// browsers leave them. The Host matches the fixed port.
std::string get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:5173\r\nUser-Agent: test\r\n\r\n";
}

struct ServerCase {
    std::string name;
    std::string request;
    unsigned status;
    // Whether the outcome holds a code; text is then compared with the code, and otherwise with
    // the error.
    bool success;
    std::string text;  // the code, or the failure text
};

TEST(OAuthCallbackServer, AnswersEachKindOfCallback) {
    // The rows pin choices at the edges. When both error and code are present, the code wins. A
    // repeated code keeps its last value. A POST is read only from its query, never from its body.
    // An HTTP/1.0 request without Host is accepted. Absolute-form and asterisk targets get a 500
    // with an empty body and fail with the parser's text.
    const std::vector<ServerCase> cases = {
        {"code", get("/auth?code=abc123&scope=email"), 200, true, "abc123"},
        {"error", get("/auth?error=access_denied"), 200, false, "OAuth error: access_denied"},
        {"both", get("/auth?error=late&code=c"), 200, true, "c"},
        {"none", get("/auth"), 200, false, "Missing authorization code"},
        {"repeated code", get("/auth?code=one&code=two"), 200, true, "two"},
        {"percent-encoded", get("/auth?code=4%2F0A%2Bb%20c"), 200, true, "4/0A+b c"},
        {"post",
         "POST /auth?code=posted HTTP/1.1\r\nHost: 127.0.0.1:5173\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 14\r\n\r\n"
         "code=from-body",
         200, true, "posted"},
        {"http/1.0", "GET /auth?code=old HTTP/1.0\r\n\r\n", 200, true, "old"},
        {"characters browsers leave raw", get("/auth?state={\"a\":[1]}&code=q|x^y"), 200, true,
         "q|x^y"},
        {"absolute form", get("http://127.0.0.1:5173/auth?code=x"), 500, false,
         "invalid port number"},
        {"asterisk", "OPTIONS * HTTP/1.1\r\nHost: 127.0.0.1:5173\r\n\r\n", 500, false,
         "invalid port number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts its own server, which answers one request and then returns. This pairs
        // exactly one exchange with one outcome from server.get().
        auto server = std::async(std::launch::async, [] { return receive_oauth_callback(); });
        const Reply reply = exchange(c.request);
        const auto outcome = server.get();

        EXPECT_EQ(reply.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(reply.content_type, "text/html");
            EXPECT_EQ(reply.body, kPage);
            EXPECT_EQ(reply.content_length, "97");
        } else {
            EXPECT_EQ(reply.body, "");
            EXPECT_EQ(reply.content_length, "0");
        }
        ASSERT_EQ(outcome.has_value(), c.success);
        // One column, text, serves both kinds of outcome, selected by success.
        EXPECT_EQ(c.success ? *outcome : outcome.error(), c.text);
    }
}

TEST(OAuthCallbackServer, TakesTheFirstRequestWhateverItsPathAndThenCloses) {
    // Returns as soon as the server is started; the JSON confirms success and the fixed port.
    const auto started = start_oauth_server();
    EXPECT_EQ(to_json(started).dump(), R"({"success":true,"port":5173,"error":null})");

    // Any path counts as the callback. /favicon.ico carries no code, yet it gets the page and ends
    // the wait with the missing-code failure.
    const Reply reply = exchange(get("/favicon.ico"));
    EXPECT_EQ(reply.body, kPage);
    EXPECT_EQ(to_json(wait_for_oauth_callback(10'000)).dump(),
              R"({"success":false,"code":null,"error":"Missing authorization code"})");

    // After its one answer the server no longer listens, so a new connect is refused at once
    // instead of being left pending.
    net::io_context context;
    tcp::socket late(context);
    boost::system::error_code error;
    late.connect(kCallbackEndpoint, error);
    EXPECT_EQ(error, net::error::connection_refused);
}

TEST(OAuthCallbackServer, WaitsPastAConnectionThatSendsNothing) {
    // A connection that opens and closes without a request must not end the wait. 200 ms later the
    // slot is still empty, and a real request that follows is still served.
    start_oauth_server();
    {
        net::io_context context;
        tcp::socket idle = connect_to_server(context);
        idle.close();
    }
    EXPECT_EQ(wait_for_oauth_callback(200).error, "Timeout waiting for OAuth callback");
    exchange(get("/auth?code=after-idle"));
    EXPECT_EQ(wait_for_oauth_callback(10'000).code, "after-idle");
}

// Browsers open spare connections ahead of use; the callback may come on any.
TEST(OAuthCallbackServer, AConnectionThatStaysSilentDelaysNoOther) {
    // Two ways a spare connection can stall: no bytes at all, or a request cut off in the middle
    // of its headers.
    const std::vector<std::pair<std::string, std::string>> first_sends = {
        {"nothing", ""},
        {"half a request", "GET /auth?code=never-finished HTTP/1.1\r\nHost: 127.0.0.1"},
    };
    for (const auto& [name, bytes] : first_sends) {
        SCOPED_TRACE(name);
        auto server = std::async(std::launch::async, [] { return receive_oauth_callback(); });
        net::io_context context;
        tcp::socket silent = connect_to_server(context);
        if (!bytes.empty()) net::write(silent, net::buffer(bytes));

        // The real callback comes from another thread on a second connection. The 10-second bound
        // turns a server that handles connections one after another into a failed expectation
        // instead of a hung test.
        auto callback = std::async(std::launch::async,
                                   [] { return exchange(get("/auth?code=second-connection")); });
        const bool answered =
            callback.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        silent.close();  // lets a server that waits on it go on, so the test ends
        EXPECT_TRUE(answered) << "the callback waited for the silent connection";
        EXPECT_EQ(callback.get().body, kPage);
        EXPECT_EQ(server.get(), "second-connection");
    }
}

// A spare connection is opened before the callback and never used; once winner has been answered,
// the server must close it.
TEST(OAuthCallbackServer, DropsTheOtherConnectionsOnceTheCallbackIsAnswered) {
    auto server = std::async(std::launch::async, [] { return receive_oauth_callback(); });
    net::io_context context;
    tcp::socket waiting = connect_to_server(context);
    EXPECT_EQ(exchange(get("/auth?code=winner")).body, kPage);
    EXPECT_EQ(server.get(), "winner");

    // The spare connection is closed without an answer.
    char byte = 0;
    boost::system::error_code error;
    // Reading zero bytes, ending in eof or reset, shows the socket was closed and no answer was
    // ever written to it.
    EXPECT_EQ(waiting.read_some(net::buffer(&byte, 1), error), 0u);
    EXPECT_TRUE(error == net::error::eof || error == net::error::connection_reset)
        << error.message();
}

TEST(OAuthCallbackServer, ReportsATakenPort) {
    net::io_context context;
    // Binding this acceptor first leaves the port taken, so the server's own bind fails and
    // returns the OS text unchanged.
    tcp::acceptor holder(context, kCallbackEndpoint);

    const auto outcome = listen_for_oauth_redirect();
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "Address already in use (os error 98)");
}

// A port nothing listens on refuses a connection at once.
bool port_refuses() {
    net::io_context context;
    tcp::socket probe(context);
    boost::system::error_code error;
    probe.connect(kCallbackEndpoint, error);
    return error == net::error::connection_refused;
}

// Waits until the callback server listens.
void wait_until_listening() {
    net::io_context context;
    connect_to_server(context).close();
}

TEST(OAuthCallbackServer, ANewAttemptReplacesTheWaitingOne) {
    // The first attempt is known to hold the port before the second one starts and takes it over.
    start_oauth_server("first-attempt");
    wait_until_listening();
    // The second attempt gets the port; the first neither answers nor fills the slot.
    EXPECT_EQ(to_json(start_oauth_server("second-attempt")).dump(),
              R"({"success":true,"port":5173,"error":null})");
    // A timeout of 0 looks once. This shows the slot was emptied and was not filled by the attempt
    // that was replaced.
    EXPECT_EQ(wait_for_oauth_callback(0).error, "Timeout waiting for OAuth callback");
    EXPECT_EQ(exchange(get("/auth?state=second-attempt&code=second")).body, kPage);
    const auto result = wait_for_oauth_callback(10'000);
    EXPECT_TRUE(result.success) << result.error.value_or("");
    EXPECT_EQ(result.code, "second");
    // Reading again after 200 ms shows the result stays in the slot and that nothing from a
    // replaced server overwrites it later.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(wait_for_oauth_callback(0), result);

    // Attempts in quick succession: each frees the port for the next, the last one serves.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Twenty starts back to back with no waiting in between. Only the last, with state
        // burst-19, has to be listening when the request arrives.
        start_oauth_server("burst-" + std::to_string(attempt));
    }
    exchange(get("/auth?state=burst-19&code=last-of-the-burst"));
    EXPECT_EQ(to_json(wait_for_oauth_callback(10'000)).dump(),
              R"({"success":true,"code":"last-of-the-burst","error":null})");
    // The server that answered the burst gives the port back afterwards.
    EXPECT_TRUE(port_refuses());
}

TEST(OAuthCallbackServer, AWaitOnTheCallingThreadIsReplacedToo) {
    // A blocking wait on another thread is ended by start_oauth_server too. It returns the
    // replacement error instead of going on waiting.
    auto listened = std::async(std::launch::async, [] { return listen_for_oauth_redirect(); });
    wait_until_listening();
    start_oauth_server();
    ASSERT_EQ(listened.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(listened.get().error(), "OAuth callback wait replaced by a newer sign-in attempt");
    exchange(get("/auth?code=for-the-new-one"));
    EXPECT_EQ(wait_for_oauth_callback(10'000).code, "for-the-new-one");
}

// The callback wait is bounded: its end frees the port, and the next attempt binds.
TEST(OAuthCallbackServer, GivesUpAfterTheCallbackWaitAndFreesThePort) {
    // Cuts the server's own callback wait to 400 ms while this object lives.
    const test::ScopedEnv wait("KORVU_OAUTH_CALLBACK_WAIT_MS", "400");
    const std::string timed_out =
        R"({"success":false,"code":null,"error":"Timeout waiting for OAuth callback"})";

    const auto start = std::chrono::steady_clock::now();
    // The direct call blocks for at least the 400 ms, fails with the timeout text and has freed
    // the port by the time it returns.
    const auto direct = receive_oauth_callback();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_EQ(direct.error(), "Timeout waiting for OAuth callback");
    EXPECT_TRUE(port_refuses());

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        start_oauth_server();
        wait_until_listening();
        // The page waits longer than the server: the server's own end answers it.
        EXPECT_EQ(to_json(wait_for_oauth_callback(10'000)).dump(), timed_out);
        // After a background server gives up, the port is polled for up to 5 seconds until it is
        // refused.
        EXPECT_TRUE(test::wait_for([] { return port_refuses(); }, std::chrono::seconds(5)));
    }
    {
        // A 10-second server wait, so the request below arrives while the server still listens.
        const test::ScopedEnv longer("KORVU_OAUTH_CALLBACK_WAIT_MS", "10000");
        start_oauth_server();
        exchange(get("/auth?code=after-two-abandoned"));
        EXPECT_EQ(wait_for_oauth_callback(10'000).code, "after-two-abandoned");
    }
}

TEST(OAuthCallbackServer, ChecksTheStateGivenAtStartAndEmptiesTheSlot) {
    start_oauth_server("expected-state");
    // A wrong state still gets the page, but the code is discarded and the outcome is a state
    // mismatch.
    const Reply reply = exchange(get("/auth?code=stolen&state=other"));
    EXPECT_EQ(reply.body, kPage);  // the browser still gets the page
    EXPECT_EQ(to_json(wait_for_oauth_callback(10'000)).dump(),
              R"({"success":false,"code":null,"error":"OAuth state mismatch"})");

    start_oauth_server("expected-state");
    // The earlier attempt's result is gone as soon as the new server starts.
    EXPECT_EQ(wait_for_oauth_callback(0).error, "Timeout waiting for OAuth callback");
    exchange(get("/auth?state=expected-state&code=mine"));
    const auto result = wait_for_oauth_callback(10'000);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.code, "mine");
}

TEST(OAuthCallbackServer, ServesARedirectFromARealBrowser) {
    // A fresh profile directory keeps the browser's saved state apart from other runs.
    test::TempDir profile("korvu-chromium");
    start_oauth_server("browser-state");

    // --dump-dom prints the loaded page's DOM; standard output and standard error are captured,
    // and the output is searched for the page text.
    const auto browser = process::run(
        test::kChromium,
        test::headless_chromium_arguments(
            profile.path(),
            {"--dump-dom", "http://127.0.0.1:5173/auth?state=browser-state&code=4%2F0Ab%2Bc"}),
        {process::Stream::Null, process::Stream::Capture, process::Stream::Capture});
    ASSERT_TRUE(browser.has_value()) << browser.error();
    EXPECT_NE(browser->output.find("Login complete. You can close this tab."), std::string::npos)
        << browser->output << browser->error;

    const auto result = wait_for_oauth_callback(30'000);
    EXPECT_TRUE(result.success) << result.error.value_or("");
    // The browser sends %2F and %2B still encoded; the server decodes them to / and +.
    EXPECT_EQ(result.code, "4/0Ab+c");
}

}  // namespace
}  // namespace korvu::oauth
