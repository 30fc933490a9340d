// The tray application's window keeps its state and cannot be wedged, in the
// real program on a private desktop: what the page stored survives every way
// of ending it (tray Quit, SIGTERM, SIGINT); a right click opens no browser
// menu; a reload brings back a working page; a scheduler that does not answer
// holds neither the page nor the tray menu; Open App brings a minimized window
// back; standard error holds none of the web engine's set-up dump.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/end_to_end_world.hpp"
#include "desktop/tray_menu_driver.hpp"

// Last: Xlib's macros.
#include "desktop/stand_in_window_manager.hpp"

namespace korvu {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::DrivenWindow;
using test::EndToEndWorld;

const json kUser = {{"id", 7}, {"name", "Layla Haddad"}, {"email", "layla@example.test"}};

// A world whose account service is never asked: the sign-in state is put in
// place through the page, as a sign-in leaves it.
json quiet_service() {
    return json{{"login", json::array()}};
}

// The look of the page at the moment: language and theme.
struct Look {
    bool arabic;
    bool dark;
};

void switch_look(DrivenWindow& window, const Look& look) {
    if ((window.evaluate("document.documentElement.dir") == "rtl") != look.arabic) {
        ASSERT_TRUE(window.click_id("dashboard-locale"));
    }
    if ((window.evaluate("document.documentElement.classList.contains('dark')") == true) !=
        look.dark) {
        ASSERT_TRUE(window.click_id("dashboard-theme"));
    }
    ASSERT_TRUE(window.condition(std::string("document.documentElement.dir === '") +
                                 (look.arabic ? "rtl" : "ltr") + "'"));
    ASSERT_TRUE(window.condition(std::string(look.dark ? "" : "!") +
                                 "document.documentElement.classList.contains('dark')"));
}

// A new start finds the dashboard with the user, in the look stored last.
void expect_started_signed_in(DrivenWindow& window, const Look& look, const std::string& after) {
    ASSERT_TRUE(window.shown_id("nav-dashboard")) << after << ": " << window.errors();
    EXPECT_NE(window.text(".user-name").find("Layla Haddad"), std::string::npos) << after;
    EXPECT_TRUE(window.condition(std::string("document.documentElement.dir === '") +
                                 (look.arabic ? "rtl" : "ltr") + "'"))
        << after;
    EXPECT_TRUE(window.condition(std::string(look.dark ? "" : "!") +
                                 "document.documentElement.classList.contains('dark')"))
        << after;
    EXPECT_EQ(window.command("get_auth_data"),
              json({{"ok", true}, {"value", {{"laravel_token", "token-state"}}}}))
        << after;
}

// No line of the web engine's set-up dump on standard error.
void expect_no_engine_dump(const std::string& errors) {
    EXPECT_EQ(errors.find("qt.webenginecontext"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Init Parameters:"), std::string::npos) << errors;
}

TEST(TrayWindowState, StoredStateSurvivesQuitSigtermAndSigint) {
    EndToEndWorld world(quiet_service());
    struct Ending {
        std::string name;
        std::function<void(DrivenWindow&)> end;
        Look look;  // set just before the ending
    };
    const std::vector<Ending> endings = {
        {"SIGTERM", [](DrivenWindow& w) { ::kill(w.process().pid(), SIGTERM); }, {true, true}},
        {"tray Quit",
         [&](DrivenWindow&) { test::choose_tray_item(world.desktop, 2); },
         {false, true}},
        {"SIGINT", [](DrivenWindow& w) { ::kill(w.process().pid(), SIGINT); }, {true, false}},
    };
    {
        DrivenWindow first(world);
        ASSERT_TRUE(first.driven()) << first.errors();
        test::sign_in_through_the_page(first, kUser);
        switch_look(first, endings[0].look);
        endings[0].end(first);
        const test::ChildExit exit = first.process().wait(30s);
        EXPECT_FALSE(exit.timed_out);
        EXPECT_EQ(exit.status, 0) << first.errors();
        expect_no_engine_dump(first.errors());
    }
    for (std::size_t i = 0; i < endings.size(); ++i) {
        DrivenWindow next(world);
        ASSERT_TRUE(next.driven()) << next.errors();
        expect_started_signed_in(next, endings[i].look, "after " + endings[i].name);
        if (i == 0) test::keep_window_picture(world, "tray-window-state-after-sigterm");
        if (i + 1 == endings.size()) break;
        switch_look(next, endings[i + 1].look);
        endings[i + 1].end(next);
        const test::ChildExit exit = next.process().wait(30s);
        EXPECT_FALSE(exit.timed_out) << endings[i + 1].name;
        EXPECT_EQ(exit.status, 0) << endings[i + 1].name << ": " << next.errors();
        expect_no_engine_dump(next.errors());
    }
}

// The window of a start showing the sign-in screen; nothing when it did not show.
std::optional<test::WindowBox> shown_window(EndToEndWorld& world, DrivenWindow& window) {
    if (!window.driven() || !window.shown_id("auth-email")) return std::nullopt;
    std::optional<test::WindowBox> box;
    test::wait_for([&] {
        box = world.desktop.visible_window("korvu-zrb", 1000, 700);
        return box.has_value();
    });
    return box;
}

// A new popup window of this desktop (a menu) that was not there before.
std::optional<test::WindowBox> new_popup(test::DesktopSession& desktop,
                                         const std::vector<test::WindowBox>& before,
                                         std::chrono::milliseconds timeout) {
    std::optional<test::WindowBox> popup;
    test::wait_for(
        [&] {
            for (const auto& box : desktop.all_windows()) {
                const bool old = std::any_of(before.begin(), before.end(),
                                             [&](const auto& b) { return b.id == box.id; });
                if (!old && box.width > 20 && box.width < 600 && box.height > 20 &&
                    box.height < 600 && desktop.viewable(std::to_string(box.id))) {
                    popup = box;
                }
            }
            return popup.has_value();
        },
        timeout);
    return popup;
}

// The centre of an element of the page in screen coordinates.
std::pair<int, int> screen_point(DrivenWindow& window, const test::WindowBox& box,
                                 const std::string& selector) {
    const json rect =
        window.evaluate("(() => { const r = document.querySelector(" + json(selector).dump() +
                        ").getBoundingClientRect(); return [r.x + r.width / 2, "
                        "r.y + r.height / 2] })()");
    return {box.x + rect[0].get<int>(), box.y + rect[1].get<int>()};
}

TEST(TrayWindowState, NoBrowserMenuAndReloadsBringBackAWorkingPage) {
    EndToEndWorld world(quiet_service());
    DrivenWindow window(world);
    std::optional<test::WindowBox> box = shown_window(world, window);
    ASSERT_TRUE(box.has_value()) << window.errors();

    // A right click on the page opens nothing; in a text field, its edit menu.
    auto before = world.desktop.all_windows();
    world.desktop.click(box->x + 500, box->y + 650, 3);
    EXPECT_FALSE(new_popup(world.desktop, before, 2s).has_value()) << "a menu opened";
    const auto field = screen_point(window, *box, "[data-testid=\"auth-email\"]");
    before = world.desktop.all_windows();
    world.desktop.click(field.first, field.second, 3);
    const auto menu = new_popup(world.desktop, before, 10s);
    ASSERT_TRUE(menu.has_value()) << "the text field's edit menu did not open";
    ASSERT_TRUE(
        world.desktop.screenshot((test::kArtifacts / "tray-window-edit-menu.png").string()));
    // Four items: far shorter than the browser's menu of a dozen.
    EXPECT_LT(menu->height, 200) << "the menu holds more than the edit items";
    world.desktop.xdotool({"key", "Escape"});
    test::wait_for([&] { return !world.desktop.viewable(std::to_string(menu->id)); }, 5s);

    // Reloads over the remote debugging port and by the page's own script; the
    // page works after each: the language switches and a command is answered.
    const std::vector<std::pair<std::string, std::function<void()>>> reloads = {
        {"Page.reload", [&] { window.page().call("Page.reload", json::object()); }},
        {"location.reload()", [&] { window.evaluate("location.reload(); true"); }},
        {"Page.reload again", [&] { window.page().call("Page.reload", json::object()); }},
    };
    bool arabic = false;
    for (const auto& [name, reload] : reloads) {
        ASSERT_EQ(window.evaluate("window.beforeReload = true"), true);
        reload();
        ASSERT_TRUE(
            window.condition("window.beforeReload === undefined && "
                             "document.readyState === 'complete'"))
            << name;
        ASSERT_TRUE(window.shown_id("titlebar-locale")) << name << ": " << window.errors();
        ASSERT_TRUE(window.click_id("titlebar-locale")) << name;
        arabic = !arabic;
        EXPECT_TRUE(window.condition(std::string("document.documentElement.dir === '") +
                                     (arabic ? "rtl" : "ltr") + "'"))
            << name;
        EXPECT_EQ(window.command("get_platform"), json({{"ok", true}, {"value", "linux"}})) << name;
    }
    test::keep_window_picture(world, "tray-window-after-reloads");
}

TEST(TrayWindowState, AHungSchedulerHoldsNeitherThePageNorTheTrayMenu) {
    EndToEndWorld world(quiet_service());
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();
    test::sign_in_through_the_page(window, kUser);

    const pid_t scheduler = world.cups.pid();
    ASSERT_GT(scheduler, 0);
    ASSERT_EQ(::kill(scheduler, SIGSTOP), 0);
    ASSERT_TRUE(window.click_id("nav-printers"));
    // lpstat now waits on the scheduler (15 s); the page still answers, well
    // before that (at once alone; a loaded machine stretches it).
    std::this_thread::sleep_for(1s);
    for (int look = 0; look < 3; ++look) {
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(window.evaluate("1 + 1"), 2);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s) << "the page did not answer";
        std::this_thread::sleep_for(300ms);
    }
    // (No command of the test's own here: its channel client would take the
    // page's pending answer.)
    const auto menu = test::open_tray_menu(world.desktop, 5s);
    EXPECT_TRUE(menu.has_value()) << test::tray_menu_missing(world.desktop,
                                                             "tray-menu-scheduler-stopped.png");
    if (menu) {
        world.desktop.xdotool({"key", "Escape"});
        test::wait_for([&] { return !world.desktop.viewable(std::to_string(menu->id)); }, 5s);
    }
    EXPECT_EQ(window.evaluate("document.querySelectorAll('[data-testid=\"printer-card\"]').length"),
              0);

    ASSERT_EQ(::kill(scheduler, SIGCONT), 0);
    EXPECT_TRUE(window.condition(
        "document.querySelectorAll('[data-testid=\"printer-card\"]').length === 2"))
        << window.text("body") << window.errors();
    test::keep_window_picture(world, "tray-window-printers-after-scheduler-came-back");
}

TEST(TrayWindowState, OpenAppBringsAMinimizedWindowBackFocused) {
    EndToEndWorld world(quiet_service());
    test::StandInWindowManager manager(world.desktop.display());
    ASSERT_TRUE(manager.running());
    DrivenWindow window(world);
    std::optional<test::WindowBox> box = shown_window(world, window);
    ASSERT_TRUE(box.has_value()) << window.errors();

    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(window.click_id("titlebar-minimize"));
        ASSERT_TRUE(test::wait_for(
            [&] { return !world.desktop.visible_window("korvu-zrb", 1000, 700).has_value(); }, 10s))
            << "round " << round << ": the window was not minimized";
        test::choose_tray_item(world.desktop, 0);  // Open App
        ASSERT_TRUE(test::wait_for([&] {
            box = world.desktop.visible_window("korvu-zrb", 1000, 700);
            return box.has_value();
        })) << "round "
            << round << ": Open App did not bring the window back";
        EXPECT_TRUE(test::wait_for([&] {
            return world.desktop.xdotool({"getwindowfocus"}).find(std::to_string(box->id)) == 0;
        })) << "round "
            << round << ": the window is not focused";
    }
    const std::string shot = (test::kArtifacts / "tray-window-after-minimize.png").string();
    ASSERT_TRUE(test::wait_for(
        [&] { return world.desktop.screenshot(shot) && test::colours_in(shot, *box) > 2; }, 30s))
        << "the window came back black; see " << shot;
    test::keep_window_picture(world, "tray-window-after-open-app");
}

}  // namespace
}  // namespace korvu
