// Connections are served side by side: an open or busy connection keeps no
// other client waiting.

#include <gtest/gtest.h>

#include <future>

#include "ws_test_client.hpp"

namespace korvu::test {
namespace {

TEST(WsConcurrency, IdleConnectionDoesNotHoldOffASecondClient) {
    // on_command_thread hands each text to echo_reply as a command-thread job; the expected
    // replies are "reply:" plus the text.
    RunningWsServer server(on_command_thread(echo_reply));
    asio::io_context context;
    // This client sends nothing while the second connects and is served.
    auto idle = connect_ws(context, server.port());

    auto second = connect_ws(context, server.port());
    EXPECT_EQ(exchange(*second, "KORVU_PING"), "reply:KORVU_PING");

    // The first client is still open and served afterwards.
    EXPECT_EQ(exchange(*idle, "still here"), "reply:still here");
}

// A handler whose command "slow" waits until the test releases it.
class SlowCommand {
  public:
    // The slow command marks started_ and then blocks its command thread on released_; any other
    // text is echoed straight away.
    bridge::WsMessageHandler handler() {
        return on_command_thread([this](std::string_view text) {
            if (text == "slow") {
                started_.set_value();
                released_.wait();
            }
            return echo_reply(text);
        });
    }
    // Sends "slow" on `client` and waits until its command runs.
    void occupy(WsClient& client) {
        // Text frames are set before writing; the reply is not read here but later with read_text.
        client.text(true);
        client.write(asio::buffer(std::string("slow")));
        // Waiting on started_ makes sure the command thread is really taken before the test goes
        // on; started_ can be set only once, so each SlowCommand can be occupied once.
        started_.get_future().wait();
    }
    void release() { release_.set_value(); }

  private:
    std::promise<void> started_;
    std::promise<void> release_;
    // Must stay declared after release_, since it is initialized from it; shared so the handler's
    // waiting copy needs no ownership of the promise.
    std::shared_future<void> released_ = release_.get_future().share();
};

TEST(WsConcurrency, SlowCommandHoldsOnlyItsOwnConnection) {
    SlowCommand slow;
    RunningWsServer server(slow.handler());
    asio::io_context context;
    auto busy = connect_ws(context, server.port());
    slow.occupy(*busy);

    auto other = connect_ws(context, server.port());
    EXPECT_EQ(exchange(*other, "fast"), "reply:fast");

    slow.release();
    EXPECT_EQ(read_text(*busy), "reply:slow");
}

TEST(WsConcurrency, QuickAnswersNeedNoCommandThread) {
    SlowCommand slow;
    bridge::WsServerOptions options;
    // With a single command thread, occupying it blocks every job-based answer.
    options.command_threads = 1;
    RunningWsServer server(
        [commands = slow.handler()](std::string_view text) -> bridge::WsAnswer {
            // A plain string is an answer given at once, not a job, so it needs no command thread.
            if (text == "quick") return std::string("at once");
            return commands(text);
        },
        options);
    asio::io_context context;
    auto busy = connect_ws(context, server.port());
    slow.occupy(*busy);

    // The only command thread is taken; a quick answer still comes.
    auto other = connect_ws(context, server.port());
    EXPECT_EQ(exchange(*other, "quick"), "at once");
    slow.release();
    EXPECT_EQ(read_text(*busy), "reply:slow");
    // After release, the one command thread is free again for the other client's job.
    EXPECT_EQ(exchange(*other, "not quick"), "reply:not quick");
}

TEST(WsConcurrency, ManyClientsAtOnceEachGetTheirOwnRepliesInOrder) {
    RunningWsServer server(on_command_thread(echo_reply));
    std::vector<std::future<std::vector<std::string>>> clients;
    for (int c = 0; c < 16; ++c) {
        // Sixteen clients on their own threads, each with its own io_context, write all 20
        // messages before reading any reply; each must get its own replies back in send order.
        clients.push_back(std::async(std::launch::async, [c, port = server.port()] {
            asio::io_context context;
            auto client = connect_ws(context, port);
            client->text(true);
            for (int m = 0; m < 20; ++m) {
                client->write(asio::buffer(std::to_string(c) + "." + std::to_string(m)));
            }
            std::vector<std::string> replies;
            for (int m = 0; m < 20; ++m) replies.push_back(read_text(*client));
            return replies;
        }));
    }
    for (int c = 0; c < 16; ++c) {
        std::vector<std::string> expected;
        for (int m = 0; m < 20; ++m) {
            expected.push_back("reply:" + std::to_string(c) + "." + std::to_string(m));
        }
        EXPECT_EQ(clients[c].get(), expected);
    }
}

}  // namespace
}  // namespace korvu::test
