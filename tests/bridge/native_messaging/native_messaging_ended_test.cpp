// The native-messaging host ended the way a browser ends it (SIGTERM, SIGKILL)
// while a print hangs in the converter or in `lp`: within 2 s no tool of that
// print runs and none of its files is left in the host's temporary folder.
#include <signal.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/platform/platform_paths.hpp"
#include "support/child_process.hpp"
#include "support/cups_testbed.hpp"
#include "support/hanging_print.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_for.hpp"

namespace korvu {
namespace {

using namespace std::chrono_literals;
using test::HangingPrint;

TEST(NativeMessagingEndedTest, AHostEndedDuringAPrintLeavesNoToolAndNoFiles) {
    for (const auto held : {HangingPrint::Held::Converter, HangingPrint::Held::Lp}) {
        for (const int signal_number : {SIGTERM, SIGKILL}) {
            SCOPED_TRACE(std::string(test::held_name(held)) + " held, host ended by signal " +
                         std::to_string(signal_number));
            test::CupsTestbed cups({"A"});
            test::TempDir home("nm-ended");
            const auto temp = home.path() / "tmp";
            std::filesystem::create_directories(temp);
            HangingPrint print(held, home.path());
            print.install(platform::converter_path(home.path() / ".local" / "share"), cups.pid());

            test::ChildOptions options;
            options.arguments = {"--native-messaging"};
            options.environment = test::home_environment(home.path().string());
            options.environment.emplace_back("TMPDIR", temp.string());
            options.environment.emplace_back("PATH", print.path_variable());
            test::ChildProcess host(options);
            const nlohmann::json request = {
                {"id", "p1"},
                {"command", "PRINT_HTML"},
                {"html", print.page()},
                {"printers",
                 {{{"name", "A"},
                   {"displayName", "A"},
                   {"options", {{"width", "80"},
                                {"height", "100"},
                                {"zoom", "1"},
                                {"margin_top", "0"},
                                {"margin_bottom", "0"},
                                {"margin_left", "0"},
                                {"margin_right", "0"},
                                {"orientation", "Portrait"},
                                {"copies", "1"}}}}}}};
            ASSERT_TRUE(host.send_frame(request.dump()));
            ASSERT_TRUE(test::wait_for([&] { return print.holding(); }, 60s))
                << host.error_output() << host.unread_output();
            ASSERT_FALSE(test::print_file_names(temp).empty());

            ASSERT_EQ(::kill(host.pid(), signal_number), 0);
            const auto ended = host.wait(5s);
            EXPECT_EQ(ended.signal, signal_number);
            EXPECT_TRUE(print.tools().all_gone(2.0)) << "a tool of the print still runs";
            EXPECT_TRUE(test::wait_for([&] { return test::print_file_names(temp).empty(); }, 2s))
                << test::print_file_names(temp).size() << " print files left";
        }
    }
}

}  // namespace
}  // namespace korvu
