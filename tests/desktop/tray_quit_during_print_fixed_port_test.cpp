// The tray application quit while a WebSocket print hangs in the real
// converter, by each way a user or a session ends it (tray Quit, SIGTERM,
// SIGINT): it exits with status 0 within 2 s, and within 2 s more no converter
// of that print runs and none of its files is left in its temporary folder.
// Killed (SIGKILL), it leaves neither either.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/websocket/ws_test_client.hpp"
#include "core/platform/platform_paths.hpp"
#include "desktop/desktop_session.hpp"
#include "desktop/tray_menu_driver.hpp"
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

// The four ways a round ends the app; only Kill is not expected to end with status 0.
enum class Ending { TrayQuit, Terminate, Interrupt, Kill };

// Gives SCOPED_TRACE a label, so a failed expectation names the ending of its round.
const char* ending_name(Ending ending) {
    switch (ending) {
        case Ending::TrayQuit:
            return "tray Quit";
        case Ending::Terminate:
            return "SIGTERM";
        case Ending::Interrupt:
            return "SIGINT";
        case Ending::Kill:
            return "SIGKILL";
    }
    return "";
}

// One CUPS testbed with printer "A" and one desktop serve all four rounds; each round gets a fresh
// home, temporary folder and hanging print.
TEST(TrayQuitDuringPrint, EndsAtOnceWithStatusZeroAndLeavesNoConverterAndNoFiles) {
    test::CupsTestbed cups({"A"});
    test::DesktopSession desktop;

    for (const Ending ending :
         {Ending::TrayQuit, Ending::Terminate, Ending::Interrupt, Ending::Kill}) {
        SCOPED_TRACE(ending_name(ending));
        test::TempDir home("tray-quit-print");
        const auto temp = home.path() / "tmp";
        std::filesystem::create_directories(temp);
        HangingPrint print(HangingPrint::Held::Converter, home.path());
        // The hanging converter is put where the app looks for it under this home's .local/share,
        // so the print hangs in it.
        print.install(platform::converter_path(home.path() / ".local" / "share"), cups.pid());

        test::ChildOptions options;
        options.own_process_group = true;  // the web view's helper processes go with it
        options.environment = test::home_environment(home.path().string());
        // TMPDIR inside the round's home lets the print's files be counted in `temp`, and checked
        // gone at the end.
        options.environment.emplace_back("TMPDIR", temp.string());
        for (auto& entry : desktop.environment()) options.environment.push_back(entry);
        test::ChildProcess app(options);
        std::string output;
        // unread_output returns only what arrived since the last call, so it is gathered into
        // `output` until the listening line shows; only then is port 48922 connected.
        ASSERT_TRUE(test::wait_for([&] {
            output += app.unread_output();
            return output.find("WebSocket server successfully listening") != std::string::npos;
        })) << output
            << app.error_output();

        test::asio::io_context context;
        auto client = test::connect_ws(context, 48922);
        client->text(true);
        client->write(
            test::asio::buffer(test::print_request("p1", print.page(), "A", "80", "100")));
        // The print's files must exist while the converter is held, or the final check for no
        // files left would prove nothing.
        ASSERT_TRUE(test::wait_for([&] { return print.holding(); }, 60s)) << app.error_output();
        ASSERT_FALSE(test::print_file_names(temp).empty());

        std::chrono::steady_clock::time_point asked;
        if (ending == Ending::TrayQuit) {
            const auto menu = test::open_tray_menu(desktop);
            ASSERT_TRUE(menu.has_value())
                << test::tray_menu_missing(desktop, "tray-quit-during-print-menu.png");
            // The clock starts after the menu opened, so only the Quit click is timed; height * 5
            // / 6 is the middle of the third of three rows, as choose_tray_item gives for index 2.
            asked = std::chrono::steady_clock::now();
            desktop.click(menu->x + menu->width / 2, menu->y + menu->height * 5 / 6);
        } else {
            asked = std::chrono::steady_clock::now();
            const int signal_number = ending == Ending::Terminate   ? SIGTERM
                                      : ending == Ending::Interrupt ? SIGINT
                                                                    : SIGKILL;
            ASSERT_EQ(::kill(app.pid(), signal_number), 0);
        }
        // The 30 s wait only bounds a hang; the 2 s limit is checked on `took`.
        const test::ChildExit exit = app.wait(30s);
        const auto took = std::chrono::steady_clock::now() - asked;
        EXPECT_FALSE(exit.timed_out);
        // A process ended by SIGKILL reports the signal, not an exit status.
        if (ending == Ending::Kill) {
            EXPECT_EQ(exit.signal, SIGKILL);
        } else {
            EXPECT_EQ(exit.status, 0) << app.error_output();
        }
        EXPECT_LE(took, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                            << " ms";
        // Checked in order: the converter gone within 2 s, then the print files gone within 2 s
        // more.
        EXPECT_TRUE(print.tools().all_gone(2.0)) << "the converter still runs";
        EXPECT_TRUE(test::wait_for([&] { return test::print_file_names(temp).empty(); }, 2s))
            << test::print_file_names(temp).size() << " print files left";
    }
}

}  // namespace
}  // namespace korvu
