// The native-messaging host ended the way a browser or a session ends it
// (SIGTERM, SIGKILL, its process group killed) while a print hangs in the
// converter or in `lp`: within 2 s no tool of that print runs and none of its
// files is left in the host's temporary folder; a failed print's files stay.
#include <signal.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/platform/platform_paths.hpp"
#include "support/child_process.hpp"
#include "support/cups_testbed.hpp"
#include "support/hanging_print.hpp"
#include "support/print_request.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_for.hpp"

namespace korvu {
namespace {

using namespace std::chrono_literals;
using test::HangingPrint;

// The three ways the host is ended, each tried against each held tool.
enum class Ending { Terminate, Kill, KillGroup };

// Names the ending for the trace text, so a failure tells which of the six cases broke.
const char* ending_name(Ending ending) {
    switch (ending) {
        case Ending::Terminate:
            return "SIGTERM";
        case Ending::Kill:
            return "SIGKILL";
        case Ending::KillGroup:
            return "SIGKILL to its process group";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

// A host in a home of its own below `home`, with its own temporary folder.
test::ChildOptions host_options(const test::TempDir& home, const HangingPrint& print) {
    test::ChildOptions options;
    options.arguments = {"--native-messaging"};
    // The host gets a process group whose id is its own pid, so end_host can signal minus that pid
    // and reach the host and its children still in that group, but not the test.
    options.own_process_group = true;
    options.environment = test::home_environment(home.path().string());
    // Every print file the host makes lands in home/tmp, the folder the test counts.
    options.environment.emplace_back("TMPDIR", (home.path() / "tmp").string());
    options.environment.emplace_back("PATH", print.path_variable());
    // Made before the host starts, so the folder exists when the host first writes there.
    std::filesystem::create_directories(home.path() / "tmp");
    return options;
}

void end_host(test::ChildProcess& host, Ending ending) {
    // Both kill endings send SIGKILL and differ only in target: a negative pid signals the whole
    // process group.
    const int signal_number = ending == Ending::Terminate ? SIGTERM : SIGKILL;
    ASSERT_EQ(::kill(ending == Ending::KillGroup ? -host.pid() : host.pid(), signal_number), 0);
    // Even SIGTERM must end the host by the signal itself, not by an exit status, within a 5 s
    // wait.
    EXPECT_EQ(host.wait(5s).signal, signal_number);
}

TEST(NativeMessagingEndedTest, AHostEndedDuringAPrintLeavesNoToolAndNoFiles) {
    // Six cases, each with a fresh scheduler, home and host, so no tool or file carries over.
    for (const auto held : {HangingPrint::Held::Converter, HangingPrint::Held::Lp}) {
        for (const Ending ending : {Ending::Terminate, Ending::Kill, Ending::KillGroup}) {
            SCOPED_TRACE(std::string(test::held_name(held)) + " held, host ended by " +
                         ending_name(ending));
            test::CupsTestbed cups({"A"});
            test::TempDir home("nm-ended");
            HangingPrint print(held, home.path());
            print.install(platform::converter_path(home.path() / ".local" / "share"), cups.pid());
            const auto temp = home.path() / "tmp";

            test::ChildProcess host(host_options(home, print));
            ASSERT_TRUE(host.send_frame(test::print_request("p1", print.page(), "A", "80", "100")));
            // Waits up to 60 s for a tool of the print to hang; on failure the host's output shows
            // why.
            ASSERT_TRUE(test::wait_for([&] { return print.holding(); }, 60s))
                << host.error_output() << host.unread_output();
            // Files must exist before the host ends, or the empty-folder check below would prove
            // nothing.
            ASSERT_FALSE(test::print_file_names(temp).empty());

            end_host(host, ending);
            // Both checks give 2 s after the host is reaped: its tools must have ended and its
            // print files must be gone.
            EXPECT_TRUE(print.tools().all_gone(2.0)) << "a tool of the print still runs";
            EXPECT_TRUE(test::wait_for([&] { return test::print_file_names(temp).empty(); }, 2s))
                << test::print_file_names(temp).size() << " print files left";
        }
    }
}

TEST(NativeMessagingEndedTest, AFailedPrintKeepsItsFilesWhenTheHostIsKilledLater) {
    test::CupsTestbed cups({"A"});
    test::TempDir home("nm-ended-failed");
    HangingPrint print(HangingPrint::Held::Converter, home.path());
    print.install(platform::converter_path(home.path() / ".local" / "share"), cups.pid());
    const auto temp = home.path() / "tmp";

    test::ChildProcess host(host_options(home, print));
    // A print to a queue the scheduler lacks fails and is answered, unlike the hanging print.
    ASSERT_TRUE(
        host.send_frame(test::print_request("p1", "<p>Receipt</p>", "NoSuchQueue", "80", "100")));
    const auto reply = host.read_frame(60s);
    ASSERT_TRUE(reply.has_value());
    EXPECT_NE(reply->find("\"success\":false"), std::string::npos) << *reply;
    auto failed = test::print_file_names(temp);
    // The failed print leaves two files behind.
    ASSERT_EQ(failed.size(), 2u);

    // The same id p1 again; this print hangs, so its two files join the failed one's, four in all.
    ASSERT_TRUE(host.send_frame(test::print_request("p1", print.page(), "A", "80", "100")));
    ASSERT_TRUE(test::wait_for([&] { return print.holding(); }, 60s)) << host.error_output();
    ASSERT_EQ(test::print_file_names(temp).size(), 4u);
    end_host(host, Ending::Kill);
    // The hanging print's files go; the failed one's stay for a look.
    EXPECT_TRUE(test::wait_for([&] { return test::print_file_names(temp).size() == 2; }, 2s));
    auto left = test::print_file_names(temp);
    // Both lists are sorted, since the folder gives no order.
    std::sort(failed.begin(), failed.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, failed);
}

}  // namespace
}  // namespace korvu
