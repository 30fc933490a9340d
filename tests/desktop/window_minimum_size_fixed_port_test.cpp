// The window's minimum size, in the real program on a private desktop with a
// window manager: it cannot be made smaller, and at that size every control of
// the interface, in English and Arabic, signed out and signed in, is on screen
// or in a part the user can scroll, uncovered, and the dashboard's header parts
// do not overlap. Pictures: build/artifacts/window-minimum-*.png.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "desktop/end_to_end_world.hpp"
#include "support/file_text.hpp"

// Last: Xlib's macros.
#include "desktop/stand_in_window_manager.hpp"

namespace korvu {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::DrivenWindow;
using test::EndToEndWorld;

constexpr int kMinWidth = 720;
constexpr int kMinHeight = 480;

std::string by_id(const std::string& id) {
    return DrivenWindow::by_id(id);
}

// What is wrong with the controls `selectors` in the page as it is now (the
// interface's own check, shared with its browser tests), and, on the
// dashboard, with its header's parts.
std::vector<std::string> unreachable(DrivenWindow& window,
                                     const std::vector<std::string>& selectors) {
    static const std::string check =
        test::read_text(KORVU_SOURCE_DIR "/frontend/tests/support/unreachable-controls.js");
    const json problems = window.evaluate("(" + check + ")(" + json(selectors).dump() + ")");
    return problems.is_array() ? problems.get<std::vector<std::string>>()
                               : std::vector<std::string>{problems.dump()};
}

// Every part that scrolls back at its start, for the picture.
void keep_picture(EndToEndWorld& world, DrivenWindow& window, const std::string& name) {
    window.evaluate(
        "document.querySelectorAll('*').forEach((e) => { e.scrollTop = 0; e.scrollLeft = 0 })");
    test::keep_window_picture(world.desktop, name, kMinWidth, kMinHeight);
}

void set_language(DrivenWindow& window, const std::string& button, bool arabic) {
    if ((window.evaluate("document.documentElement.dir") == "rtl") != arabic) {
        ASSERT_TRUE(window.click_id(button));
    }
    ASSERT_TRUE(window.condition(std::string("document.documentElement.dir === '") +
                                 (arabic ? "rtl" : "ltr") + "'"));
}

TEST(WindowMinimumSize, CannotBeMadeSmallerAndEveryControlIsReachableThere) {
    EndToEndWorld world(json{{"login", json::array()}});
    test::StandInWindowManager manager(world.desktop.display());
    ASSERT_TRUE(manager.running());
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();
    ASSERT_TRUE(window.shown_id("auth-email"));
    std::optional<test::WindowBox> box;
    ASSERT_TRUE(test::wait_for([&] {
        return (box = world.desktop.visible_window("korvu-zrb", 1000, 700)).has_value();
    })) << window.errors();

    // Asked for 400x300 (and for one side too small), the window stays at its minimum.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{400, 300}, {900, 300}}) {
        world.desktop.xdotool(
            {"windowsize", std::to_string(box->id), std::to_string(width), std::to_string(height)});
        const int want_width = std::max(width, kMinWidth);
        EXPECT_TRUE(test::wait_for(
            [&] {
                return world.desktop.visible_window("korvu-zrb", want_width, kMinHeight)
                    .has_value();
            },
            10s))
            << "asked for " << width << "x" << height << ": "
            << world.desktop.xdotool({"getwindowgeometry", std::to_string(box->id)});
    }
    world.desktop.xdotool({"windowsize", std::to_string(box->id), std::to_string(kMinWidth),
                           std::to_string(kMinHeight)});
    ASSERT_TRUE(test::wait_for([&] {
        return world.desktop.visible_window("korvu-zrb", kMinWidth, kMinHeight).has_value();
    }));
    ASSERT_TRUE(window.condition("innerWidth === " + std::to_string(kMinWidth) +
                                 " && innerHeight === " + std::to_string(kMinHeight)))
        << window.evaluate("[innerWidth, innerHeight]");

    const std::vector<std::string> signed_out = {
        by_id("titlebar-locale"), by_id("titlebar-theme"), by_id("titlebar-minimize"),
        by_id("titlebar-close"),  by_id("auth-email"),     by_id("auth-password"),
        by_id("auth-forgot"),     by_id("auth-sign-in"),   by_id("auth-google"),
        ".contact:first-child",   ".contact:last-child"};
    const std::vector<std::string> dashboard = {
        by_id("titlebar-minimize"),  by_id("titlebar-close"),
        by_id("nav-dashboard"),      by_id("nav-health"),
        by_id("nav-printers"),       by_id("nav-settings"),
        by_id("dashboard-locale"),   by_id("dashboard-theme"),
        by_id("dashboard-logout"),   ".user-name",
        by_id("overview-print-test")};
    const std::vector<std::string> printers = {by_id("printers-refresh"),
                                               by_id("printer-configure"), by_id("printer-test")};
    const std::vector<std::string> dialog = {
        by_id("dialog-close"),       by_id("template-a4"),       by_id("field-width"),
        by_id("field-margin_right"), by_id("field-orientation"), by_id("dialog-test-print"),
        by_id("dialog-cancel"),      by_id("dialog-save")};

    for (const bool arabic : {false, true}) {
        const std::string language = arabic ? "ar" : "en";
        SCOPED_TRACE(language);
        set_language(window, "titlebar-locale", arabic);
        keep_picture(world, window, "window-minimum-signed-out-" + language);
        EXPECT_EQ(unreachable(window, signed_out), std::vector<std::string>{});
    }

    // Signed in (the state a sign-in leaves; the page starts anew with it).
    ASSERT_EQ(window.command("store_auth_data", R"({"laravelToken":"token-minimum"})"),
              json({{"ok", true}, {"value", nullptr}}));
    const json user = {{"id", 7}, {"name", "Layla Haddad"}, {"email", "layla@example.test"}};
    ASSERT_EQ(window.evaluate("localStorage.setItem('korvuUser', " + json(user.dump()).dump() +
                              "); location.reload(); true"),
              true);
    ASSERT_TRUE(window.shown_id("nav-dashboard")) << window.errors();
    for (const bool arabic : {true, false}) {
        const std::string language = arabic ? "ar" : "en";
        SCOPED_TRACE(language);
        set_language(window, "dashboard-locale", arabic);
        ASSERT_TRUE(window.click_id("nav-dashboard"));
        ASSERT_TRUE(window.shown_id("overview-print-test"));
        keep_picture(world, window, "window-minimum-dashboard-" + language);
        EXPECT_EQ(unreachable(window, dashboard), std::vector<std::string>{});

        ASSERT_TRUE(window.click_id("nav-printers"));
        ASSERT_TRUE(window.shown_id("printer-configure")) << window.text("body");
        EXPECT_EQ(unreachable(window, printers), std::vector<std::string>{});
        ASSERT_TRUE(window.click_id("printer-configure"));
        ASSERT_TRUE(window.shown_id("printer-settings-dialog"));
        keep_picture(world, window, "window-minimum-printer-settings-" + language);
        EXPECT_EQ(unreachable(window, dialog), std::vector<std::string>{});
        ASSERT_TRUE(window.click_id("dialog-cancel"));
        ASSERT_TRUE(window.condition(
            "document.querySelector('[data-testid=\"printer-settings-dialog\"]') === null"));
    }
}

}  // namespace
}  // namespace korvu
