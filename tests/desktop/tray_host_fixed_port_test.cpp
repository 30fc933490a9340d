// The tray application and its tray host, in the real program on a private
// desktop: a desktop without a tray (the program runs, Close minimizes, the
// icon docks once a tray host starts), the tray's Settings item, the tray
// tooltip with the bridge's state, and the desktop's own texts (edit menu,
// tray menu, tooltip, close notification) in the interface's language. The
// texts drawn by the toolkit are read from screenshots with OCR (tesseract);
// the pictures are kept in the artefacts folder.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/websocket/ws_test_client.hpp"
#include "desktop/end_to_end_world.hpp"
#include "desktop/tray_menu_driver.hpp"

// Last: Xlib's macros.
#include "desktop/stand_in_window_manager.hpp"
#include "desktop/x11_close_request.hpp"

namespace korvu {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::DrivenWindow;
using test::EndToEndWorld;

constexpr const char* kNoTrayLine =
    "The desktop has no system tray: the tray icon shows once a tray host starts, and until then "
    "closing the window minimizes it.";

const json kUser = {{"id", 9}, {"name", "Samir Nasser"}, {"email", "samir@example.test"}};

EndToEndWorld::Options quiet_world() {
    return {.service_config = json{{"login", json::array()}},
            .browser = EndToEndWorld::Browser::StandIn,
            .environment = {}};
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The window manager's WM_STATE of a window: "Normal", "Iconic", or "" when unset.
std::string wm_state(const test::DesktopSession& desktop, unsigned long window) {
    auto outcome = process::run(
        "env", {"DISPLAY=" + desktop.display(), "xprop", "-id", std::to_string(window), "WM_STATE"},
        {process::Stream::Null, process::Stream::Capture, process::Stream::Null});
    if (!outcome) return {};
    std::smatch state;
    if (std::regex_search(outcome->output, state, std::regex("window state: (\\w+)"))) {
        return state[1].str();
    }
    return {};
}

// The window once it shows on the desktop.
std::optional<test::WindowBox> shown_window(EndToEndWorld& world) {
    std::optional<test::WindowBox> box;
    test::wait_for([&] {
        box = world.desktop.visible_window("korvu-zrb", 1000, 700);
        return box.has_value();
    });
    return box;
}

// A screenshot of the desktop as `name`.png in the artefacts, and the text
// OCR reads in `box` of it (enlarged first: the toolkit's text is small), in
// `language` ("eng", "ara"); blanks and line breaks run together to one blank.
std::string read_text_in(const test::DesktopSession& desktop, const test::WindowBox& box,
                         const std::string& name, const std::string& language) {
    const std::string screen = (test::kArtifacts / (name + ".png")).string();
    const std::string crop = (test::kArtifacts / (name + "-text.png")).string();
    if (!desktop.screenshot(screen)) return {};
    auto cropped =
        process::run("convert",
                     {screen, "-crop",
                      std::to_string(box.width) + "x" + std::to_string(box.height) + "+" +
                          std::to_string(box.x) + "+" + std::to_string(box.y),
                      "+repage", "-resize", "400%", crop},
                     {process::Stream::Null, process::Stream::Null, process::Stream::Null});
    if (!cropped || !cropped->success()) return {};
    // One thread: the machine is shared with other tests.
    auto read = process::run(
        "env", {"OMP_THREAD_LIMIT=1", "tesseract", crop, "stdout", "-l", language, "--psm", "6"},
        {process::Stream::Null, process::Stream::Capture, process::Stream::Null});
    if (!read) return {};
    return std::regex_replace(read->output, std::regex("\\s+"), " ");
}

// A new viewable window of this desktop within `limits` (width, height) that
// was not there before.
std::optional<test::WindowBox> new_window(const test::DesktopSession& desktop,
                                          const std::vector<test::WindowBox>& before,
                                          std::pair<int, int> min, std::pair<int, int> max,
                                          std::chrono::milliseconds timeout) {
    std::optional<test::WindowBox> found;
    test::wait_for(
        [&] {
            for (const auto& box : desktop.all_windows()) {
                bool old = false;
                for (const auto& b : before) old = old || b.id == box.id;
                if (!old && box.width >= min.first && box.width <= max.first &&
                    box.height >= min.second && box.height <= max.second &&
                    desktop.viewable(std::to_string(box.id))) {
                    found = box;
                }
            }
            return found.has_value();
        },
        timeout);
    return found;
}

// The tray icon's tooltip: the pointer rests on the docked icon until the
// tooltip shows; its text as OCR reads it, the picture kept as `name`.
std::string tray_tooltip_text(test::DesktopSession& desktop, const std::string& name,
                              const std::string& language) {
    const auto icon = test::docked_tray_icon(desktop);
    if (!icon) return "(the tray icon is not docked)";
    desktop.xdotool({"mousemove", "400", "400"});
    std::this_thread::sleep_for(300ms);
    const auto before = desktop.all_windows();
    desktop.xdotool({"mousemove", std::to_string(icon->x + icon->width / 2),
                     std::to_string(icon->y + icon->height / 2)});
    const auto tip = new_window(desktop, before, {40, 10}, {900, 80}, 10s);
    if (!tip) return "(no tooltip showed)";
    std::this_thread::sleep_for(300ms);  // drawn
    const std::string text = read_text_in(desktop, *tip, name, language);
    desktop.xdotool({"mousemove", "400", "400"});
    test::wait_for([&] { return !desktop.viewable(std::to_string(tip->id)); }, 5s);
    return text;
}

// The edit menu of the sign-in page's e-mail field, opened by a right click
// on its selected text (so that every item is enabled: greyed text is hard to
// read): its text as OCR reads it, the picture kept as `name`; the menu is
// closed again.
std::string edit_menu_text(EndToEndWorld& world, DrivenWindow& window, const test::WindowBox& box,
                           const std::string& name, const std::string& language) {
    if (!window.fill_id("auth-email", "samir@example.test")) return "(no e-mail field)";
    window.evaluate("document.querySelector('[data-testid=\"auth-email\"]').select(); true");
    const json rect = window.evaluate(
        "(() => { const r = document.querySelector('[data-testid=\"auth-email\"]')"
        ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2] })()");
    const auto before = world.desktop.all_windows();
    world.desktop.click(box.x + rect[0].get<int>(), box.y + rect[1].get<int>(), 3);
    // Four items high: not a field's own small popup.
    const auto menu = new_window(world.desktop, before, {60, 60}, {600, 600}, 10s);
    if (!menu) return "(the edit menu did not open)";
    std::this_thread::sleep_for(300ms);
    const std::string text = read_text_in(world.desktop, *menu, name, language);
    world.desktop.xdotool({"key", "Escape"});
    test::wait_for([&] { return !world.desktop.viewable(std::to_string(menu->id)); }, 5s);
    return text;
}

TEST(TrayHost, WithoutATrayItRunsAndMinimizesOnCloseUntilATrayHostStartsLater) {
    EndToEndWorld world(quiet_world(), /*tray_host=*/false);
    test::StandInWindowManager manager(world.desktop.display());
    ASSERT_TRUE(manager.running());
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();
    std::optional<test::WindowBox> box = shown_window(world);
    ASSERT_TRUE(box.has_value()) << window.errors();

    // It serves the bridge and says once that there is no tray.
    {
        test::asio::io_context context;
        auto client = test::connect_ws(context, 48922);
        const auto ping =
            json::parse(test::exchange(*client, R"({"command":"KORVU_PING","id":"n1"})"));
        EXPECT_EQ(ping["success"], true) << ping;
    }
    EXPECT_EQ(count_of(window.errors(), kNoTrayLine), 1u) << window.errors();
    EXPECT_EQ(window.errors().find("setup hook failed"), std::string::npos) << window.errors();
    ASSERT_TRUE(world.desktop.screenshot((test::kArtifacts / "tray-none-window.png").string()));

    // Close, by the window manager and by the title bar, minimizes the window
    // (iconic, brought back by the window manager) and shows no notification.
    const std::vector<std::pair<std::string, std::function<void()>>> closes = {
        {"the window manager's close",
         [&] { ASSERT_TRUE(test::request_window_close(world.desktop.display(), box->id)); }},
        {"the title bar's Close", [&] { ASSERT_TRUE(window.click_id("titlebar-close")); }},
    };
    for (const auto& [name, close] : closes) {
        close();
        EXPECT_TRUE(
            test::wait_for([&] { return wm_state(world.desktop, box->id) == "Iconic"; }, 10s))
            << name << " did not minimize the window";
        EXPECT_FALSE(world.desktop.viewable(std::to_string(box->id))) << name;
        world.desktop.xdotool({"windowmap", std::to_string(box->id)});
        ASSERT_TRUE(shown_window(world).has_value()) << name << ": not shown again";
        EXPECT_EQ(wm_state(world.desktop, box->id), "Normal") << name;
    }
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(count_of(world.desktop.notifications(), "member=Notify"), 0u)
        << world.desktop.notifications();

    // A tray host that starts now docks the icon by itself; Close hides to it
    // again, with the notification.
    world.desktop.start_tray_host();
    ASSERT_TRUE(
        test::wait_for([&] { return test::docked_tray_icon(world.desktop).has_value(); }, 30s))
        << "the icon did not dock in the tray host started later";
    ASSERT_TRUE(world.desktop.screenshot((test::kArtifacts / "tray-docked-late.png").string()));
    ASSERT_TRUE(test::request_window_close(world.desktop.display(), box->id));
    EXPECT_TRUE(
        test::wait_for([&] { return !world.desktop.viewable(std::to_string(box->id)); }, 10s));
    EXPECT_NE(wm_state(world.desktop, box->id), "Iconic");
    EXPECT_TRUE(test::wait_for([&] {
        return count_of(world.desktop.notifications(), "member=Notify") == 1;
    })) << world.desktop.notifications();

    // Signed out, the tray's Settings shows the window on the sign-in page.
    test::choose_tray_item(world.desktop, 1);
    ASSERT_TRUE(shown_window(world).has_value()) << "Settings did not show the window";
    EXPECT_TRUE(window.shown_id("auth-email"));
    EXPECT_EQ(count_of(window.errors(), kNoTrayLine), 1u) << window.errors();
}

TEST(TrayHost, SettingsOpensThePrintersAndTheTooltipSaysTheBridgeServes) {
    EndToEndWorld world(quiet_world());
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();
    std::optional<test::WindowBox> box = shown_window(world);
    ASSERT_TRUE(box.has_value()) << window.errors();
    EXPECT_EQ(window.errors().find(kNoTrayLine), std::string::npos) << window.errors();

    const std::string tooltip = tray_tooltip_text(world.desktop, "tray-tooltip-serving", "eng");
    EXPECT_NE(tooltip.find("Korvu Print: the bridge is serving on 127.0.0.1:48922"),
              std::string::npos)
        << tooltip;

    test::sign_in_through_the_page(window, kUser);
    ASSERT_TRUE(test::request_window_close(world.desktop.display(), box->id));
    ASSERT_TRUE(test::wait_for([&] { return !world.desktop.viewable(std::to_string(box->id)); }));
    test::choose_tray_item(world.desktop, 1);  // Settings
    box = shown_window(world);
    ASSERT_TRUE(box.has_value()) << "Settings did not show the window";
    EXPECT_TRUE(test::wait_for([&] {
        return world.desktop.xdotool({"getwindowfocus"}).find(std::to_string(box->id)) == 0;
    })) << "the window is not focused";
    EXPECT_TRUE(window.condition(
        "document.querySelector('[data-testid=\"nav-printers\"]').classList.contains('active') && "
        "document.querySelectorAll('[data-testid=\"printer-card\"]').length === 2"))
        << window.text("body") << window.errors();
    test::keep_window_picture(world, "tray-settings-printers");
}

TEST(TrayHost, TheTooltipSaysWhyTheBridgeIsNotServing) {
    test::asio::io_context context;
    test::tcp::acceptor other(
        context, test::tcp::endpoint(test::asio::ip::make_address("127.0.0.1"), 48922));
    EndToEndWorld world(quiet_world());
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();
    ASSERT_TRUE(test::wait_for([&] {
        return window.errors().find("❌ FATAL: WebSocket server failed to bind") !=
               std::string::npos;
    })) << window.errors();
    const std::string tooltip = tray_tooltip_text(world.desktop, "tray-tooltip-not-serving", "eng");
    EXPECT_NE(tooltip.find("Korvu Print: the bridge is not serving (Address already in use (os "
                           "error 98))"),
              std::string::npos)
        << tooltip;
}

TEST(TrayHost, InArabicTheEditMenuAndTheCloseNotificationAreArabic) {
    EndToEndWorld world(quiet_world());
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();
    std::optional<test::WindowBox> box = shown_window(world);
    ASSERT_TRUE(box.has_value()) << window.errors();
    ASSERT_TRUE(window.shown_id("auth-email"));

    const std::string english = edit_menu_text(world, window, *box, "tray-edit-menu-en", "eng");
    for (const char* item : {"Cut", "Copy", "Paste", "Select all"}) {
        EXPECT_NE(english.find(item), std::string::npos) << item << " in: " << english;
    }

    ASSERT_TRUE(window.click_id("titlebar-locale"));
    ASSERT_TRUE(window.condition("document.documentElement.dir === 'rtl'"));
    std::this_thread::sleep_for(500ms);  // the texts reach the desktop
    // OCR takes the short "نسخ" (Copy) for another word at times: three of
    // the four suffice, and no English item is left.
    const std::string arabic = edit_menu_text(world, window, *box, "tray-edit-menu-ar", "ara");
    int arabic_items = 0;
    for (const char* item : {"قص", "نسخ", "لصق", "تحديد الكل"}) {
        if (arabic.find(item) != std::string::npos) ++arabic_items;
    }
    EXPECT_GE(arabic_items, 3) << arabic;
    for (const char* item : {"Cut", "Copy", "Paste", "Select"}) {
        EXPECT_EQ(arabic.find(item), std::string::npos) << item << " in: " << arabic;
    }

    // The close notification.
    ASSERT_TRUE(test::request_window_close(world.desktop.display(), box->id));
    ASSERT_TRUE(test::wait_for([&] {
        return count_of(world.desktop.notifications(), "member=Notify") == 1;
    })) << world.desktop.notifications();
    const std::string notes = world.desktop.notifications();
    EXPECT_NE(notes.find("string \"كورفو برنت\""), std::string::npos) << notes;
    EXPECT_NE(notes.find("string \"يعمل التطبيق الآن في علبة النظام.\""), std::string::npos)
        << notes;
    EXPECT_EQ(notes.find("App is now running"), std::string::npos) << notes;

    // Back in English, the texts are the English ones again.
    test::choose_tray_item(world.desktop, 0);
    ASSERT_TRUE(shown_window(world).has_value());
    ASSERT_TRUE(window.click_id("titlebar-locale"));
    ASSERT_TRUE(window.condition("document.documentElement.dir === 'ltr'"));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(test::request_window_close(world.desktop.display(), box->id));
    ASSERT_TRUE(test::wait_for([&] {
        return count_of(world.desktop.notifications(), "member=Notify") == 2;
    })) << world.desktop.notifications();
    EXPECT_NE(
        world.desktop.notifications().find("string \"App is now running in the system tray.\""),
        std::string::npos);
}

TEST(TrayHost, InArabicTheTrayMenuAndTheTooltipAreArabic) {
    EndToEndWorld world(quiet_world());
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();
    ASSERT_TRUE(window.click_id("titlebar-locale"));
    ASSERT_TRUE(window.condition("document.documentElement.dir === 'rtl'"));
    std::this_thread::sleep_for(500ms);  // the texts reach the desktop

    // The address keeps its own direction inside the Arabic.
    const std::string tooltip = tray_tooltip_text(world.desktop, "tray-tooltip-ar", "ara+eng");
    EXPECT_NE(tooltip.find("127.0.0.1:48922"), std::string::npos) << tooltip;
    EXPECT_EQ(tooltip.find("bridge"), std::string::npos) << tooltip;

    const auto menu = test::open_tray_menu(world.desktop);
    ASSERT_TRUE(menu.has_value()) << test::tray_menu_missing(world.desktop,
                                                             "tray-menu-missing.png");
    std::this_thread::sleep_for(300ms);
    const std::string tray_menu = read_text_in(world.desktop, *menu, "tray-menu-ar", "ara");
    for (const char* item : {"فتح التطبيق", "الإعدادات", "إنهاء"}) {
        EXPECT_NE(tray_menu.find(item), std::string::npos) << item << " in: " << tray_menu;
    }
    for (const char* item : {"Open", "Settings", "Quit"}) {
        EXPECT_EQ(tray_menu.find(item), std::string::npos) << item << " in: " << tray_menu;
    }
}

}  // namespace
}  // namespace korvu
