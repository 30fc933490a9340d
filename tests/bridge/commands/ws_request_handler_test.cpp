// The WebSocket side of the bridge commands, called as a function: its reply
// texts and the diagnostic lines it writes to standard output.
#include "bridge/commands/ws_request_handler.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/app/app_handle.hpp"
#include "support/cups_testbed.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace korvu {
namespace {

// The options the handler reports for a queue in this fresh HOME, where nothing has been saved.
// Every value is a string.
const std::string kDefaultOptions =
    R"({"copies":"1","height":"297","margin_bottom":"0","margin_left":"0","margin_right":"0","margin_top":"0","orientation":"Portrait","width":"80","zoom":"1"})";
// Queue A as printer lists show it: marked default, with an empty status and its keys in
// alphabetical order.
const std::string kQueueA =
    R"({"description":"cups-pdf:/A","displayName":"A","is_default":true,"name":"A","options":)" +
    kDefaultOptions + R"(,"status":""})";

// Each test gets a CUPS testbed and a private HOME, config folder and data folder, so saved
// configurations never carry from one test to another or reach the user's own.
class WsRequestHandlerTest : public testing::Test {
  protected:
    // A is the only queue, so every printer list here holds exactly kQueueA.
    test::CupsTestbed cups_{{"A"}};
    test::TempDir home_{"ws-handler"};
    // Declared after home_, so the folder exists before HOME points at it. Members are torn down
    // in reverse order, so the variables are restored before the folder goes.
    test::ScopedEnv home_env_{"HOME", home_.path().string()};
    test::ScopedEnv config_env_{"XDG_CONFIG_HOME", (home_ / "config").string()};
    test::ScopedEnv data_env_{"XDG_DATA_HOME", (home_ / "data").string()};
    AppHandle app_;

    // The reply and what the handler wrote to standard output.
    std::pair<std::string, std::string> handle(const std::string& text) {
        // The capture starts before the call, so every line the handler prints lands in the second
        // element.
        testing::internal::CaptureStdout();
        std::string reply = bridge::handle_ws_request(app_, text);
        return {reply, testing::internal::GetCapturedStdout()};
    }
    // The same through answer_ws_request_at_once.
    std::pair<std::optional<std::string>, std::string> answer_at_once(const std::string& text) {
        testing::internal::CaptureStdout();
        std::optional<std::string> reply = bridge::answer_ws_request_at_once(app_, text);
        return {reply, testing::internal::GetCapturedStdout()};
    }
};

// Commands that need no waiting are answered by answer_ws_request_at_once as
// well, with the same reply and lines; it leaves the others alone.
TEST_F(WsRequestHandlerTest, RepliesAndDiagnosticLines) {
    struct Case {
        std::string text;
        std::string reply;
        std::string lines;
        // Marks the commands that answer_ws_request_at_once must reply to itself. For all others
        // it must return nullopt and print nothing.
        bool at_once = false;
    };
    // Command names match case-sensitively, so korvu_ping is unknown. A missing id echoes as null,
    // and unknown-command replies carry no apiVersion. GET_ALL_PRINTER_CONFIGS prints no count
    // line, unlike GET_PRINTERS.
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
    // Each case runs through both entry points, each with a capture of its own.
    for (const auto& c : cases) {
        const auto [reply, lines] = handle(c.text);
        EXPECT_EQ(reply, c.reply) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
        const auto [quick_reply, quick_lines] = answer_at_once(c.text);
        // The quick path either matches handle_ws_request exactly or declines with nullopt and no
        // output.
        EXPECT_EQ(quick_reply, c.at_once ? std::optional(c.reply) : std::nullopt) << c.text;
        EXPECT_EQ(quick_lines, c.at_once ? c.lines : "") << c.text;
    }
    // A long request is left to handle_ws_request, whatever it asks.
    const std::string long_ping =
        R"({"id":")" + std::string(70000, 'x') + R"(","command":"KORVU_PING"})";
    // With a 70000-character id, even a ping is declined by the quick path, and nothing is
    // printed.
    EXPECT_EQ(answer_at_once(long_ping), std::pair(std::optional<std::string>(), std::string()));
}

TEST_F(WsRequestHandlerTest, CommandTextCannotForgeLinesOrEscapeSequences) {
    // A line feed would start a forged line; ESC would reach the terminal.
    const auto [reply, lines] = handle(
        R"({"id":"r1","command":"X\n🚀 WebSocket server successfully listening\u001b[2J\r\u007f"})");
    EXPECT_EQ(reply, R"({"id":"r1","success":false,"message":"Unknown command"})");
    // The line feed, ESC, carriage return and DEL are each printed as ?, while the emoji and other
    // printable text pass through. The reply is the plain unknown-command reply.
    EXPECT_EQ(lines, "📩 Received command: X?🚀 WebSocket server successfully listening?[2J??\n");
}

TEST_F(WsRequestHandlerTest, UnreadableTextGetsTheFixedReply) {
    // Plain text, an id given as a number and empty input each fail to parse, and no "Received
    // command" line is printed for them.
    for (const std::string text : {"hello", R"({"id":7,"command":"KORVU_PING"})", ""}) {
        const auto [reply, lines] = handle(text);
        EXPECT_EQ(reply, R"({"message":"Invalid JSON structure","success":false})") << text;
        EXPECT_TRUE(lines.starts_with("❌ Failed to parse WebSocket message: ")) << lines;
        EXPECT_EQ(lines.find("📩"), std::string::npos) << lines;
        // The quick path answers parse failures itself, with the same reply and line as
        // handle_ws_request.
        EXPECT_EQ(answer_at_once(text), std::pair(std::optional(reply), lines)) << text;
    }
    const auto [reply, lines] = handle(R"({"id":7,"command":"KORVU_PING"})");
    EXPECT_EQ(lines,
              "❌ Failed to parse WebSocket message: invalid type: integer `7`, expected a string "
              "at line 1 column 7\n");
}

}  // namespace
}  // namespace korvu
