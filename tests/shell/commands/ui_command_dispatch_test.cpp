// Which names the dispatcher handles, where each command runs, and when its
// answer arrives.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/commands/ui_command_dispatcher.hpp"
#include "shell/oauth/oauth_result_slot.hpp"
#include "support/config_home.hpp"
#include "support/ui_answers.hpp"

namespace korvu {
namespace {

enum class Runs { main, task, thread };

// The command table: every name, and where its command runs.
const std::vector<std::pair<std::string, Runs>> kTable = {
    {"initialize_korvu_app", Runs::task},
    {"greet", Runs::main},
    {"get_printers", Runs::task},
    {"get_configured_printers", Runs::task},
    {"save_printer_config", Runs::thread},
    {"print_html_to_printers", Runs::task},
    {"check_browser_extension", Runs::task},
    {"open_browser_extension_install", Runs::task},
    {"korvu_print_html", Runs::main},
    {"open_oauth_browser", Runs::task},
    {"store_token", Runs::main},
    {"get_stored_token", Runs::main},
    {"listen_for_oauth_redirect", Runs::thread},
    {"start_oauth_server", Runs::task},
    {"wait_for_oauth_callback", Runs::task},
    {"store_auth_data", Runs::task},
    {"logout_auth_data", Runs::task},
    {"get_auth_data", Runs::main},
    {"get_platform", Runs::main},
    {"open_url_in_browser", Runs::task},
    {"register_bridge", Runs::task},
    {"find_converter", Runs::task},
};

// Unreadable arguments fail every command without running its body, on the
// thread the command runs on: a "main" command answers on the calling thread
// before dispatch returns, a "task" or "thread" command on another thread.
// Every command that runs a tool, touches a file or waits on the network is
// off the calling thread.
TEST(UiCommandDispatch, EachCommandAnswersOnItsOwnThread) {
    test::ConfigHome home;
    test::UiCalls calls;
    for (const auto& [command, runs] : kTable) {
        auto call = calls.text(command, "{");
        ASSERT_TRUE(call.handled) << command;
        const auto arrival = call.box->wait();
        ASSERT_TRUE(arrival) << command;
        EXPECT_FALSE(arrival->answer.success) << command;
        if (runs == Runs::main) {
            EXPECT_EQ(call.answered_at_return, 1u) << command;
            EXPECT_EQ(arrival->thread, std::this_thread::get_id()) << command;
        } else {
            EXPECT_NE(arrival->thread, std::this_thread::get_id()) << command;
        }
    }
}

// Names are compared byte for byte: other letter case, blanks or prefixes are
// not handled, and the responder is not called.
TEST(UiCommandDispatch, OtherNamesAreNotHandled) {
    test::ConfigHome home;
    test::UiCalls calls;
    for (const std::string name :
         {"Greet", "GET_PLATFORM", "get_Platform", "greet ", " greet", "gree", "greets", "",
          "get_platform\n", "initialize_korvu_App"}) {
        EXPECT_FALSE(calls.text(name, R"({"name":"x"})").handled) << name;
        EXPECT_FALSE(calls.value(name, nlohmann::json::object()).handled) << name;
    }
    EXPECT_EQ(commands::command_not_found_message("Greet"), "command Greet not found");
}

// A task that ends later is answered after a "main" command dispatched after it.
TEST(UiCommandDispatch, TaskAnswerMayArriveAfterALaterMainCommand) {
    test::ConfigHome home;
    oauth::OAUTH_RESULT.clear();
    test::UiCalls calls;
    auto wait = calls.text("wait_for_oauth_callback", R"({"timeout":300})");
    auto platform = calls.text("get_platform");
    ASSERT_TRUE(wait.handled);
    ASSERT_EQ(platform.answered_at_return, 1u);
    EXPECT_EQ(wait.answered_at_return, 0u);

    const auto waited = wait.box->wait();
    const auto main = platform.box->wait();
    ASSERT_TRUE(waited && main);
    EXPECT_LT(main->order, waited->order);
    EXPECT_EQ(
        waited->answer,
        (commands::UiAnswer{
            true,
            R"({"success":false,"code":null,"error":"Timeout waiting for OAuth callback"})"}));
}

// Waits pause without holding a worker: more waits than workers still let a
// later task through at once.
TEST(UiCommandDispatch, WaitsDoNotHoldTheWorkers) {
    test::ConfigHome home;
    oauth::OAUTH_RESULT.clear();
    test::UiCalls calls;
    std::vector<test::UiCalls::Call> waits;
    for (std::size_t i = 0; i < 2 * commands::TaskRuntime::kDefaultThreads; ++i) {
        waits.push_back(calls.text("wait_for_oauth_callback", R"({"timeout":3000})"));
    }
    auto task = calls.text("logout_auth_data");
    const auto logged_out = task.box->wait(std::chrono::seconds(2));
    ASSERT_TRUE(logged_out) << "a task waited for the waits";
    EXPECT_EQ(logged_out->answer, (commands::UiAnswer{true, "null"}));
    // A result put in the slot ends every wait at its next look.
    oauth::OAUTH_RESULT.store(oauth::OAuthResult::from_outcome(std::string("code-1")));
    for (auto& wait : waits) {
        const auto arrival = wait.box->wait(std::chrono::seconds(2));
        ASSERT_TRUE(arrival);
        EXPECT_EQ(arrival->answer,
                  (commands::UiAnswer{true, R"({"success":true,"code":"code-1","error":null})"}));
    }
}

// The largest timeout is taken; a result already in the slot answers at once.
TEST(UiCommandDispatch, LargestTimeoutIsAccepted) {
    test::ConfigHome home;
    oauth::OAUTH_RESULT.store(oauth::OAuthResult::failed("OAuth error: access_denied"));
    test::UiCalls calls;
    auto wait = calls.text("wait_for_oauth_callback", R"({"timeout":18446744073709551615})");
    EXPECT_EQ(wait.answer(),
              (commands::UiAnswer{
                  true, R"({"success":false,"code":null,"error":"OAuth error: access_denied"})"}));
    oauth::OAUTH_RESULT.clear();
}

}  // namespace
}  // namespace korvu
