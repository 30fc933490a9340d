// The bridge's answers to WebSocket messages, called as a function: its reply
// texts, the diagnostic lines it writes to standard output, and which answers
// come at once.
#include "bridge/websocket/bridge_ws_server.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/app/app_handle.hpp"
#include "support/cups_testbed.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

const std::string kDefaultOptions =
    R"({"copies":"1","height":"297","margin_bottom":"0","margin_left":"0","margin_right":"0","margin_top":"0","orientation":"Portrait","width":"80","zoom":"1"})";
const std::string kQueueA =
    R"({"description":"cups-pdf:/A","displayName":"A","is_default":true,"name":"A","options":)" +
    kDefaultOptions + R"(,"status":""})";

class BridgeWsAnswerTest : public testing::Test {
  protected:
    test::CupsTestbed cups_{{"A"}};
    test::TempDir home_{"ws-handler"};
    test::ScopedEnv home_env_{"HOME", home_.path().string()};
    test::ScopedEnv config_env_{"XDG_CONFIG_HOME", (home_ / "config").string()};
    test::ScopedEnv data_env_{"XDG_DATA_HOME", (home_ / "data").string()};
    AppHandle app_;
    bridge::WsMessageHandler answer_ = bridge::bridge_message_handler(app_);

    // What an answer wrote to standard output, followed by the line its reply
    // carries for the server to write once the reply is sent.
    static std::string lines_with(const std::string& written, const bridge::WsAnswer& answer) {
        const auto* reply = std::get_if<bridge::WsReply>(&answer);
        return reply == nullptr || reply->line.empty() ? written : written + reply->line + "\n";
    }
    // The reply, its jobs run one after another here, and the answer's lines.
    std::pair<std::string, std::string> handle(const std::string& text) {
        testing::internal::CaptureStdout();
        bridge::WsAnswer answer = answer_(text);
        while (auto* job = std::get_if<bridge::WsJob>(&answer)) answer = job->run();
        const std::string written = testing::internal::GetCapturedStdout();
        return {std::get<bridge::WsReply>(answer).text, lines_with(written, answer)};
    }
    // The reply given at once, if any, and the lines of the answer before any job ran.
    std::pair<std::optional<std::string>, std::string> answer_at_once(const std::string& text) {
        testing::internal::CaptureStdout();
        bridge::WsAnswer answer = answer_(text);
        std::optional<std::string> reply;
        if (auto* at_once = std::get_if<bridge::WsReply>(&answer)) reply = at_once->text;
        const std::string written = testing::internal::GetCapturedStdout();
        return {reply, lines_with(written, answer)};
    }
};

// Commands that need no waiting are answered at once, with their lines; the
// others come back as jobs, and no line is written before a job runs.
TEST_F(BridgeWsAnswerTest, RepliesAndDiagnosticLines) {
    struct Case {
        std::string text;
        std::string reply;
        std::string lines;
        bool at_once = false;
    };
    const std::vector<Case> cases = {
        {R"({"id":"r1","command":"KORVU_PING"})",
         R"({"apiVersion":1,"id":"r1","success":true,"transport":"webSocket","type":"KORVU_READY"})",
         "📩 Received command: KORVU_PING\n", true},
        {R"({"id":"r1","command":"GET_PRINTERS"})",
         R"({"apiVersion":1,"id":"r1","printers":[)" + kQueueA +
             R"(],"success":true,"type":"AVAILABLE_PRINTERS"})",
         "📩 Received command: GET_PRINTERS\n✅ Returning 1 printers\n"},
        {R"({"id":"r1","command":"GET_ALL_PRINTER_CONFIGS"})",
         R"({"apiVersion":1,"id":"r1","printers":[)" + kQueueA +
             R"(],"success":true,"type":"ALL_PRINTER_CONFIGS"})",
         "📩 Received command: GET_ALL_PRINTER_CONFIGS\n"},
        {R"({"id":"r1","command":"korvu_ping"})",
         R"({"id":"r1","success":false,"message":"Unknown command"})",
         "📩 Received command: korvu_ping\n", true},
        {R"({"command":"NOPE"})", R"({"id":null,"success":false,"message":"Unknown command"})",
         "📩 Received command: NOPE\n", true},
        {R"({"id":"r1","command":"SAVE_PRINTER_CONFIG","printers":[{"name":"A","displayName":"A","options":["80","297","7","0","0","0","0","Portrait","1"]}]})",
         R"({"apiVersion":1,"errorCode":"INVALID_CONFIG","id":"r1","message":"Invalid printer configuration: zoom must be between 0.1 and 5","success":false})",
         "📩 Received command: SAVE_PRINTER_CONFIG\n"},
        {R"({"id":"r1","command":"PRINT_HTML"})",
         R"({"apiVersion":1,"errorCode":"INVALID_ARGUMENT","id":"r1","message":"HTML data is required","success":false,"type":"PRINT_HTML_RESULT"})",
         "📩 Received command: PRINT_HTML\n"},
    };
    for (const auto& c : cases) {
        const auto [reply, lines] = handle(c.text);
        EXPECT_EQ(reply, c.reply) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
        const auto [quick_reply, quick_lines] = answer_at_once(c.text);
        EXPECT_EQ(quick_reply, c.at_once ? std::optional(c.reply) : std::nullopt) << c.text;
        EXPECT_EQ(quick_lines, c.at_once ? c.lines : "") << c.text;
    }
    // A long request is left to a job, whatever it asks.
    const std::string long_ping =
        R"({"id":")" + std::string(70000, 'x') + R"(","command":"KORVU_PING"})";
    EXPECT_EQ(answer_at_once(long_ping), std::pair(std::optional<std::string>(), std::string()));
}

// Where the jobs of an answer run, one after another: a command that waits on
// files or lpstat on a command thread; a print on a command thread that writes
// its line, then on a print thread; a save on a save thread. A long text is
// read on a command thread, where a command that waits then runs as well, and
// a save goes on to a save thread.
TEST_F(BridgeWsAnswerTest, WaitingCommandsRunOnTheirPools) {
    using bridge::WsPool;
    const std::string long_id(70000, 'x');
    const std::string print = R"(","command":"PRINT_HTML","html":"<p>x</p>"})";
    struct Case {
        std::string text;
        std::vector<WsPool> pools;
        std::string lines;
    };
    const std::vector<Case> cases = {
        {R"({"id":"r1","command":"GET_PRINTERS"})",
         {WsPool::Commands},
         "📩 Received command: GET_PRINTERS\n✅ Returning 1 printers\n"},
        {R"({"id":"r1","command":"GET_PRINTER_CONFIG"})",
         {WsPool::Commands},
         "📩 Received command: GET_PRINTER_CONFIG\n"},
        {R"({"id":"r1","command":"PRINT_HTML"})",
         {WsPool::Commands},
         "📩 Received command: PRINT_HTML\n"},
        {R"({"id":"r1)" + print,
         {WsPool::Commands, WsPool::Prints},
         "📩 Received command: PRINT_HTML\n"},
        {R"({"id":"r1","command":"SAVE_PRINTER_CONFIG"})",
         {WsPool::Saves},
         "📩 Received command: SAVE_PRINTER_CONFIG\n"},
        {R"({"id":")" + long_id + R"(","command":"SAVE_PRINTER_CONFIG"})",
         {WsPool::Commands, WsPool::Saves},
         "📩 Received command: SAVE_PRINTER_CONFIG\n"},
        {R"({"id":")" + long_id + R"(","command":"KORVU_PING"})",
         {WsPool::Commands},
         "📩 Received command: KORVU_PING\n"},
        {R"({"id":")" + long_id + R"(","command":"NOPE"})",
         {WsPool::Commands},
         "📩 Received command: NOPE\n"},
        {R"({"id":")" + long_id + print,
         {WsPool::Commands, WsPool::Prints},
         "📩 Received command: PRINT_HTML\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        testing::internal::CaptureStdout();
        bridge::WsAnswer answer = answer_(c.text);
        std::vector<WsPool> pools;
        while (auto* job = std::get_if<bridge::WsJob>(&answer)) {
            pools.push_back(job->pool);
            if (job->pool == WsPool::Prints) break;  // the print itself is not run
            answer = job->run();
        }
        EXPECT_EQ(lines_with(testing::internal::GetCapturedStdout(), answer), c.lines);
        EXPECT_EQ(pools, c.pools);
    }
}

TEST_F(BridgeWsAnswerTest, CommandTextCannotForgeLinesOrEscapeSequences) {
    // A line feed would start a forged line; ESC would reach the terminal.
    const auto [reply, lines] = handle(
        R"({"id":"r1","command":"X\n🚀 WebSocket server successfully listening\u001b[2J\r\u007f"})");
    EXPECT_EQ(reply, R"({"id":"r1","success":false,"message":"Unknown command"})");
    EXPECT_EQ(lines, "📩 Received command: X?🚀 WebSocket server successfully listening?[2J??\n");
}

TEST_F(BridgeWsAnswerTest, UnreadableTextGetsTheFixedReply) {
    for (const std::string text : {"hello", R"({"id":7,"command":"KORVU_PING"})", ""}) {
        const auto [reply, lines] = handle(text);
        EXPECT_EQ(reply, R"({"message":"Invalid JSON structure","success":false})") << text;
        EXPECT_TRUE(lines.starts_with("❌ Failed to parse WebSocket message: ")) << lines;
        EXPECT_EQ(lines.find("📩"), std::string::npos) << lines;
        EXPECT_EQ(answer_at_once(text), std::pair(std::optional(reply), lines)) << text;
    }
    const auto [reply, lines] = handle(R"({"id":7,"command":"KORVU_PING"})");
    EXPECT_EQ(lines,
              "❌ Failed to parse WebSocket message: invalid type: integer `7`, expected a string "
              "at line 1 column 7\n");
}

}  // namespace
}  // namespace korvu
