// A real browser as the WebSocket peer: headless Chromium loads a page from a
// loopback HTTP server, the page talks to the bridge's WebSocket server and
// posts what it saw back to that HTTP server. The page's origin decides
// whether the server admits it.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "bridge/websocket/bridge_ws_server.hpp"
#include "support/loopback_page_server.hpp"
#include "support/child_process.hpp"
#include "support/config_home.hpp"
#include "support/cups_testbed.hpp"
#include "support/headless_chromium.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "ws_test_client.hpp"

namespace korvu::test {
namespace {

// Connects to ws://127.0.0.1:<ws>/ (the port comes in the page's query), sends
// the ping and the printer-list requests, shows the replies in the page and
// posts them, with how the socket ended, to /result.
constexpr const char* kPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>bridge</title></head>
<body><pre id="replies">waiting</pre>
<script>
const port = new URLSearchParams(location.search).get('ws');
const results = {origin: location.origin, opened: false, replies: []};
const requests = [{id: 'p1', command: 'KORVU_PING'}, {id: 'g1', command: 'GET_PRINTERS'}];
const socket = new WebSocket('ws://127.0.0.1:' + port + '/');
socket.onopen = () => {
  results.opened = true;
  for (const request of requests) socket.send(JSON.stringify(request));
};
socket.onmessage = (event) => {
  results.replies.push(event.data);
  document.getElementById('replies').textContent = results.replies.join('\n');
  if (results.replies.length === requests.length) socket.close(1000);
};
socket.onclose = (event) => {
  results.closeCode = event.code;
  fetch('/result', {method: 'POST', body: JSON.stringify(results)});
};
</script></body></html>)html";

class WsBrowserTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kChromium)) << "Debian's chromium is missing";
    }

    // Loads the page from `page_host` (a name for 127.0.0.1) in a fresh headless
    // Chromium and returns what the page posted.
    nlohmann::json run_page(const std::string& page_host) {
        const std::string url = "http://" + page_host + ":" + std::to_string(pages_.port()) +
                                "/page.html?ws=" + std::to_string(server_.port());
        ChildOptions options;
        options.program = kChromium;
        options.own_process_group = true;
        options.environment = home_environment((profile_root_ / "home").string());
        options.arguments = headless_chromium_arguments(profile_root_ / page_host, {url});
        ChildProcess chromium(options);
        const auto posted = pages_.wait_for_result(std::chrono::seconds(60));
        chromium.kill();
        if (!posted) {
            ADD_FAILURE() << "the page posted nothing; the browser said:\n"
                          << chromium.error_output();
            return {};
        }
        return nlohmann::json::parse(*posted);
    }

    CupsTestbed cups_{{"A", "B"}};
    ConfigHome home_;
    TempDir profile_root_{"ws-browser"};
    LoopbackPageServer pages_{kPage};
    // Only the page's 127.0.0.1 origin is let in; its localhost origin is not.
    ScopedEnv origins_{"KORVU_ALLOWED_ORIGINS",
                       "http://127.0.0.1:" + std::to_string(pages_.port())};
    AppHandle app_;
    RunningWsServer server_{bridge::bridge_message_handler(app_)};
};

TEST_F(WsBrowserTest, PageFromAnAllowedOriginGetsTheReplies) {
    const nlohmann::json results = run_page("127.0.0.1");
    ASSERT_FALSE(results.is_null());
    EXPECT_TRUE(results.value("opened", false)) << results.dump();
    const std::string options =
        R"({"copies":"1","height":"297","margin_bottom":"0","margin_left":"0","margin_right":"0","margin_top":"0","orientation":"Portrait","width":"80","zoom":"1"})";
    const nlohmann::json expected = {
        R"({"apiVersion":1,"id":"p1","success":true,"transport":"webSocket","type":"KORVU_READY"})",
        R"({"apiVersion":1,"id":"g1","printers":[{"description":"cups-pdf:/A","displayName":"A","is_default":true,"name":"A","options":)" +
            options +
            R"(,"status":""},{"description":"cups-pdf:/B","displayName":"B","is_default":false,"name":"B","options":)" +
            options + R"(,"status":""}],"success":true,"type":"AVAILABLE_PRINTERS"})"};
    EXPECT_EQ(results["replies"], expected) << results.dump();
    // The page's close(1000) came back from the server as a clean close.
    EXPECT_EQ(results.value("closeCode", 0), 1000) << results.dump();
}

TEST_F(WsBrowserTest, PageFromAnOriginNotAllowedCannotConnect) {
    testing::internal::CaptureStdout();
    const nlohmann::json results = run_page("localhost");
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(results.is_null());
    EXPECT_FALSE(results.value("opened", true)) << results.dump();
    EXPECT_TRUE(results["replies"].empty()) << results.dump();
    EXPECT_EQ(results.value("closeCode", 0), 1006) << results.dump();
    EXPECT_NE(output.find("⛔ WebSocket handshake refused for Origin: http://localhost:" +
                          std::to_string(pages_.port()) + "\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("📩"), std::string::npos) << output;
}

}  // namespace
}  // namespace korvu::test
