// The tray application runs once per user and display, in the real program on
// a private desktop: a later start shows the running instance's window and
// ends; what a killed run leaves behind blocks no start; another program on
// the bridge's port is still reported as before.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/websocket/ws_test_client.hpp"
#include "desktop/desktop_session.hpp"
#include "desktop/driven_window.hpp"
#include "desktop/tray_menu_driver.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

// Last: Xlib's macros (the window manager's header first: it needs them all).
#include "desktop/stand_in_window_manager.hpp"
#include "desktop/x11_close_request.hpp"

namespace korvu {
namespace {

using namespace std::chrono_literals;

constexpr const char* kStartupLine = "🚀 KORVU-ZRB-v4.1: App started with args: [\"";
constexpr const char* kListening = "WebSocket server successfully listening";
constexpr const char* kShownLine =
    "korvu-zrb is already running on this display: its window is shown";
constexpr int kWidth = 1000;
constexpr int kHeight = 700;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whether the bridge on the fixed port answers a ping.
bool bridge_answers() {
    try {
        test::asio::io_context context;
        auto client = test::connect_ws(context, 48922);
        const auto reply = nlohmann::json::parse(
            test::exchange(*client, R"({"command":"KORVU_PING","id":"once"})"));
        return reply.value("success", false) && reply.value("id", "") == "once";
    } catch (const std::exception&) {
        return false;
    }
}

// One user on a private desktop with a window manager; the user's runtime
// folder (XDG_RUNTIME_DIR, private as the system makes it) is the test's own.
class TraySingleInstance : public testing::Test {
  protected:
    TraySingleInstance() { EXPECT_TRUE(manager_.running()); }

    test::ChildOptions options() const {
        test::ChildOptions options;
        options.own_process_group = true;  // the web view's helper processes go with it
        options.environment = test::home_environment(home_.path().string());
        for (auto& entry : desktop_.environment()) options.environment.push_back(entry);
        options.environment.emplace_back("XDG_RUNTIME_DIR", runtime_.path().string());
        return options;
    }

    // A start that becomes the instance: it serves the bridge and shows its window.
    std::unique_ptr<test::ChildProcess> start_instance(const std::string& name) {
        auto app = std::make_unique<test::ChildProcess>(options());
        std::string output;
        EXPECT_TRUE(test::wait_for([&] {
            output += app->unread_output();
            return output.find(kListening) != std::string::npos;
        })) << name
            << " does not serve: " << output << app->error_output();
        EXPECT_TRUE(test::wait_for([&] { return window().has_value(); }))
            << name << " shows no window: " << app->error_output();
        EXPECT_TRUE(bridge_answers()) << name;
        return app;
    }

    std::optional<test::WindowBox> window() const {
        return desktop_.visible_window("korvu-zrb", kWidth, kHeight);
    }

    // A later start: it ends with status 0 within a few seconds, having
    // written the start-up line and one line more, and nothing on its output.
    void expect_later_start_shows_the_window(const std::string& name) {
        const auto started = std::chrono::steady_clock::now();
        test::ChildProcess later(options());
        const test::ChildExit exit = later.wait(30s);
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(exit.timed_out) << name << ": " << later.error_output();
        EXPECT_EQ(exit.status, 0) << name << ": " << later.error_output();
        EXPECT_LT(took, 5s) << name;
        const auto lines = lines_of(later.error_output());
        ASSERT_EQ(lines.size(), 2u) << name << ": " << later.error_output();
        EXPECT_EQ(lines[0].rfind(kStartupLine, 0), 0u) << name;
        EXPECT_EQ(lines[1], kShownLine) << name;
        EXPECT_EQ(later.unread_output(), "") << name;
    }

    test::DesktopSession desktop_;
    test::StandInWindowManager manager_{desktop_.display()};
    test::TempDir home_{"single-instance-home"};
    test::TempDir runtime_{"single-instance-runtime"};
};

TEST_F(TraySingleInstance, ALaterStartShowsTheRunningWindowAndEnds) {
    auto first = start_instance("the first start");
    ASSERT_TRUE(window().has_value());
    const unsigned long window_id = window()->id;

    // Closed to the tray; then the user starts the program again.
    ASSERT_TRUE(test::request_window_close(desktop_.display(), window_id));
    ASSERT_TRUE(test::wait_for([&] { return !window().has_value(); })) << "close did not hide it";
    expect_later_start_shows_the_window("a start while the window is closed to the tray");

    // The running window is back, focused; one tray icon; the bridge is the first's.
    std::optional<test::WindowBox> shown;
    ASSERT_TRUE(test::wait_for([&] { return (shown = window()).has_value(); }, 10s))
        << "the running window was not shown";
    EXPECT_EQ(shown->id, window_id);
    EXPECT_TRUE(test::wait_for([&] {
        return desktop_.xdotool({"getwindowfocus"}).find(std::to_string(window_id)) == 0;
    })) << "the running window is not focused";
    std::this_thread::sleep_for(1s);  // time for a second icon to dock, were there one
    EXPECT_EQ(test::docked_tray_icons(desktop_).size(), 1u);
    EXPECT_TRUE(bridge_answers());
    EXPECT_EQ(first->error_output().find("FATAL"), std::string::npos) << first->error_output();
    test::keep_window_picture(desktop_, "single-instance-shown-by-a-later-start");

    // A minimized window is brought back the same way.
    desktop_.xdotool({"windowminimize", std::to_string(window_id)});
    ASSERT_TRUE(test::wait_for([&] { return !window().has_value(); })) << "not minimized";
    expect_later_start_shows_the_window("a start while the window is minimized");
    EXPECT_TRUE(test::wait_for([&] { return window().has_value(); }, 10s));
    EXPECT_TRUE(test::wait_for([&] {
        return desktop_.xdotool({"getwindowfocus"}).find(std::to_string(window_id)) == 0;
    })) << "the window brought back is not focused";

    // Quit the first: the next start is the instance and serves.
    test::choose_tray_item(desktop_, 2);
    const test::ChildExit quit = first->wait(30s);
    EXPECT_FALSE(quit.timed_out);
    EXPECT_EQ(quit.status, 0) << first->error_output();
    auto next = start_instance("the start after Quit");
    EXPECT_EQ(test::docked_tray_icons(desktop_).size(), 1u);
    ::kill(next->pid(), SIGTERM);
    EXPECT_EQ(next->wait(30s).status, 0) << next->error_output();
}

TEST_F(TraySingleInstance, WhatAKilledRunLeftBehindBlocksNoStart) {
    auto killed = start_instance("the run to be killed");
    const std::string stem = "korvu-zrb-tray-x11_" + desktop_.display().substr(1);
    const auto lock_file = runtime_.path() / (stem + ".lock");
    const auto socket_file = runtime_.path() / (stem + ".sock");
    ASSERT_TRUE(std::filesystem::exists(lock_file));
    ASSERT_TRUE(std::filesystem::is_socket(socket_file));
    killed->kill();  // SIGKILL to it and the web view's processes
    ASSERT_TRUE(test::wait_for([&] { return !window().has_value() && !bridge_answers(); }));
    EXPECT_TRUE(std::filesystem::exists(lock_file));
    EXPECT_TRUE(std::filesystem::exists(socket_file));

    auto next = start_instance("the start after the killed run");
    expect_later_start_shows_the_window("a later start");
    ::kill(next->pid(), SIGTERM);
    EXPECT_EQ(next->wait(30s).status, 0) << next->error_output();
}

TEST_F(TraySingleInstance, AnotherProgramOnTheBridgePortIsStillReportedAndTheWindowRuns) {
    test::asio::io_context context;
    test::tcp::acceptor other(
        context, test::tcp::endpoint(test::asio::ip::make_address("127.0.0.1"), 48922));
    test::ChildProcess app(options());
    const std::string fatal = "❌ FATAL: WebSocket server failed to bind to 127.0.0.1:48922: ";
    EXPECT_TRUE(test::wait_for([&] { return app.error_output().find(fatal) != std::string::npos; }))
        << app.error_output();
    // It goes on running with its window and tray; a later start still finds it.
    EXPECT_TRUE(test::wait_for([&] { return window().has_value(); })) << app.error_output();
    expect_later_start_shows_the_window("a start while another program holds the port");
    ::kill(app.pid(), SIGTERM);
    EXPECT_EQ(app.wait(30s).status, 0) << app.error_output();
}

}  // namespace
}  // namespace korvu
