// The OAuth commands through the real dispatcher, with the real callback
// server on 127.0.0.1:5173 and a client that plays the browser's redirect.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <future>
#include <string>

#include "shell/oauth/callback_port_client.hpp"
#include "shell/oauth/oauth_commands.hpp"
#include "support/config_home.hpp"
#include "support/ui_answers.hpp"

namespace korvu {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using commands::UiAnswer;
using test::json_string;

const UiAnswer kStarted{true, R"({"success":true,"port":5173,"error":null})"};

// Sends one redirect to the callback server once it listens, and reads the reply.
void redirect(const std::string& target) {
    net::io_context context;
    tcp::socket socket = test::connect_to_callback_port(context);
    ASSERT_TRUE(socket.is_open());
    boost::system::error_code error;
    net::write(socket,
               net::buffer("GET " + target +
                           " HTTP/1.1\r\nHost: 127.0.0.1:5173\r\nConnection: close\r\n\r\n"));
    std::string reply;
    net::read(socket, net::dynamic_buffer(reply), error);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
}

class OAuthCommandCalls : public testing::Test {
  protected:
    test::ConfigHome home_;
    test::UiCalls calls_;

    UiAnswer wait() {
        return calls_.text("wait_for_oauth_callback", R"({"timeout":10000})").answer();
    }
};

TEST_F(OAuthCommandCalls, StartThenWaitAnswersTheCallbacksCode) {
    struct Case {
        std::string start_arguments;
        std::string target;
        UiAnswer waited;
    };
    const std::vector<Case> cases = {
        {"{}", "/auth?code=c%2F1", {true, R"({"success":true,"code":"c/1","error":null})"}},
        {R"({"state":null})",
         "/auth?code=c2&state=any",
         {true, R"({"success":true,"code":"c2","error":null})"}},
        {R"({"state":"s-1"})",
         "/auth?state=s-1&code=c3",
         {true, R"({"success":true,"code":"c3","error":null})"}},
        {R"({"state":"s-1"})",
         "/auth?state=s-2&code=c4",
         {true, R"({"success":false,"code":null,"error":"OAuth state mismatch"})"}},
        {"{}",
         "/auth?error=access_denied",
         {true, R"({"success":false,"code":null,"error":"OAuth error: access_denied"})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start_arguments + " " + c.target);
        EXPECT_EQ(calls_.text("start_oauth_server", c.start_arguments).answer(), kStarted);
        redirect(c.target);
        EXPECT_EQ(wait(), c.waited);
    }
}

// listen_for_oauth_redirect waits on a thread of its own, never on the calling
// thread: the call returns at once and is answered when the redirect came.
TEST_F(OAuthCommandCalls, ListenAnswersWhenTheRedirectCame) {
    auto call = calls_.text("listen_for_oauth_redirect");
    EXPECT_EQ(call.answered_at_return, 0u);
    redirect("/auth?code=listened");
    EXPECT_EQ(call.answer(), (UiAnswer{true, json_string("listened")}));

    // A taken port: the server's own text, unchanged.
    net::io_context context;
    tcp::acceptor holder(context, test::kCallbackEndpoint);
    const auto direct = oauth::listen_for_oauth_redirect();
    ASSERT_FALSE(direct);
    EXPECT_EQ(calls_.text("listen_for_oauth_redirect").answer(),
              (UiAnswer{false, json_string(direct.error())}));
}

}  // namespace
}  // namespace korvu
