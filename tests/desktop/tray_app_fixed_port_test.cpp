// The real executable in tray mode on a private desktop: start-up lines, the
// WebSocket bridge, the host manifests, the window with its page, closing to
// the tray with a notification, the tray menu, and Quit.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "bridge/websocket/ws_test_client.hpp"
#include "core/platform/platform_paths.hpp"
#include "desktop/desktop_session.hpp"
#include "desktop/tray_menu_driver.hpp"
#include "support/child_process.hpp"
#include "support/cups_testbed.hpp"
#include "support/temp_dir.hpp"

// Last: Xlib's macros.
#include "desktop/x11_close_request.hpp"

namespace korvu {
namespace {

using namespace std::chrono_literals;

constexpr const char* kStartupLine = "🚀 KORVU-ZRB-v4.1: App started with args: [\"";
constexpr const char* kWsAttempt = "📡 Attempting to start WebSocket server on 127.0.0.1:48922...";

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(TrayApplication, ServesTheBridgeShowsTheWindowHidesToTheTrayAndQuits) {
    test::CupsTestbed cups({"A", "B"});
    test::DesktopSession desktop;
    test::TempDir home("tray-home");

    test::ChildOptions options;
    options.own_process_group = true;  // the web view's helper processes go with it
    options.environment = test::home_environment(home.path().string());
    for (auto& entry : desktop.environment()) options.environment.push_back(entry);
    test::ChildProcess app(options);

    // The start-up line comes first on standard error, then tray mode starts.
    std::string output, errors;
    ASSERT_TRUE(test::wait_for([&] {
        output += app.unread_output();
        return output.find("WebSocket server successfully listening") != std::string::npos;
    })) << output
        << app.error_output();
    errors = app.error_output();
    EXPECT_EQ(errors.rfind(kStartupLine, 0), 0u) << errors;
    EXPECT_EQ(output.rfind(std::string(kWsAttempt) + "\n", 0), 0u) << output;

    // The bridge answers on the fixed port.
    {
        test::asio::io_context context;
        auto client = test::connect_ws(context, 48922);
        const auto ping =
            nlohmann::json::parse(test::exchange(*client, R"({"command":"KORVU_PING","id":"p1"})"));
        EXPECT_EQ(ping["success"], true) << ping;
        EXPECT_EQ(ping["id"], "p1");
        const auto printers = nlohmann::json::parse(
            test::exchange(*client, R"({"command":"GET_PRINTERS","id":"p2"})"));
        ASSERT_EQ(printers["success"], true) << printers;
        EXPECT_NE(printers.dump().find("\"A\""), std::string::npos) << printers;
    }

    // The five browsers' host manifests are written.
    for (const auto& folder : platform::linux_table().manifest_folders) {
        const auto manifests = home.path() / std::string(folder.folder.base.home_relative) /
                               std::string(folder.folder.relative);
        EXPECT_TRUE(std::filesystem::exists(manifests / "com.korvu.zrb.json")) << folder.browser;
    }

    // The window shows the page, centred on the 1920x1080 screen.
    std::optional<test::WindowBox> window;
    ASSERT_TRUE(test::wait_for([&] {
        window = desktop.visible_window("korvu-zrb", 1000, 700);
        return window.has_value();
    })) << app.error_output();
    EXPECT_EQ(window->x, 460);
    EXPECT_EQ(window->y, 190);
    const std::filesystem::path artifacts = KORVU_ARTIFACT_DIR;
    std::filesystem::create_directories(artifacts);
    const std::string shot = (artifacts / "tray-window.png").string();
    ASSERT_TRUE(test::wait_for(
        [&] { return desktop.screenshot(shot) && test::colours_in(shot, *window) > 2; }, 30s))
        << "the window stayed blank; see " << shot;

    // Closing hides the window and notifies, every time; Open App shows it again.
    for (int close = 1; close <= 2; ++close) {
        ASSERT_TRUE(test::request_window_close(desktop.display(), window->id));
        EXPECT_TRUE(test::wait_for([&] {
            return !desktop.visible_window("korvu-zrb", 1000, 700).has_value();
        })) << "close "
            << close << " did not hide the window";
        EXPECT_TRUE(test::wait_for([&] {
            return count_of(desktop.notifications(), "member=Notify") == std::size_t(close);
        })) << desktop.notifications();
        test::choose_tray_item(desktop, 0);  // Open App
        ASSERT_TRUE(test::wait_for([&] {
            window = desktop.visible_window("korvu-zrb", 1000, 700);
            return window.has_value();
        })) << "Open App did not show the window";
    }
    const std::string notes = desktop.notifications();
    EXPECT_EQ(count_of(notes, "string \"Korvu Print\""), 2u) << notes;
    EXPECT_EQ(count_of(notes, "string \"App is now running in the system tray.\""), 2u) << notes;

    // Settings leaves the shown window shown (signed out it only shows it);
    // Quit ends the process with status 0.
    test::choose_tray_item(desktop, 1);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(desktop.visible_window("korvu-zrb", 1000, 700).has_value());
    test::choose_tray_item(desktop, 2);
    const test::ChildExit exit = app.wait(30s);
    EXPECT_FALSE(exit.timed_out);
    EXPECT_EQ(exit.status, 0) << app.error_output();
}

}  // namespace
}  // namespace korvu
