// The dashboard in the real tray application on a private desktop, its page
// driven over the web view's remote debugging port: printers come from a
// private CUPS scheduler, the store's validation refuses a save, and the keys
// are pressed on the X server as a user would. Nothing answers on the network:
// the converter setup's connectivity probe goes to a closed loopback port, and
// with a copy of the program's own in place (never run here) the setup fails
// offline instead of settling for the system's converter.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "desktop/desktop_session.hpp"
#include "desktop/devtools_client.hpp"
#include "desktop/driven_window.hpp"
#include "core/platform/platform_paths.hpp"
#include "support/child_process.hpp"
#include "support/cups_testbed.hpp"
#include "support/file_text.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_for.hpp"

namespace korvu {
namespace {

using nlohmann::json;
using test::DrivenWindow;

// A folder with the browser programs the application may start, each a
// script that only ends.
struct StandInBrowsers {
    StandInBrowsers() {
        for (const char* name :
             {"xdg-open", "google-chrome", "microsoft-edge", "firefox", "brave-browser"}) {
            const auto program = folder.path() / name;
            test::write_text(program, "#!/bin/sh\nexit 0\n");
            std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        }
    }
    test::TempDir folder{"dashboard-browsers"};
};

// A signed-in start: the account service is a loopback stand-in
// (frontend/tests/support/account-service.js) that accepts the password.
class SignedInDashboard {
  public:
    SignedInDashboard()
        : service_url_(start_account_service()),
          window_([this](std::uint16_t port) { return options(port); }) {
        signed_in_ = window_.driven() && window_.fill_id("auth-email", "lina@example.test") &&
                     window_.fill_id("auth-password", "secret") &&
                     window_.click_id("auth-sign-in") && window_.shown_id("nav-dashboard");
    }

    bool ready() const { return signed_in_; }
    DrivenWindow& window() { return window_; }
    test::DesktopSession& desktop() { return desktop_; }

    // Presses `key` in the application's window through the X server.
    void press(const std::string& key) {
        const auto box = desktop_.visible_window("korvu-zrb", 1000, 700);
        ASSERT_TRUE(box.has_value()) << "the window is not shown";
        const std::string id = std::to_string(box->id);
        desktop_.xdotool({"windowfocus", "--sync", id});
        desktop_.xdotool({"key", "--clearmodifiers", key});
    }

  private:
    test::ChildOptions options(std::uint16_t debugging_port) const {
        // The user's browser (the extension's store page opens at sign-in) is a
        // stand-in that opens nothing.
        test::ChildOptions options =
            test::tray_app_options(home_.path(), desktop_, browsers_.folder.path(), debugging_port);
        options.environment.emplace_back("KORVU_ACCOUNT_SERVICE_URL", service_url_);
        options.environment.emplace_back("KORVU_CONNECTIVITY_URLS", offline_ + "/online");
        return options;
    }

    bool place_own_converter() const {
        test::write_text(platform::converter_path(home_.path() / ".local" / "share"),
                         std::string(1'048'576, 'c'));
        return true;
    }

    std::string start_account_service() {
        const auto config = home_.path() / "service.json";
        test::write_text(
            config,
            json{{"login", json::array({{{"status", 200},
                                         {"body",
                                          {{"status", true},
                                           {"message", "ok"},
                                           {"data",
                                            {{"access_token", "token-dashboard"},
                                             {"user", {{"id", 5}, {"name", "Lina Aziz"}}}}}}}}})}}
                .dump());
        test::ChildOptions options;
        options.program = "/usr/bin/node";
        options.arguments = {KORVU_SOURCE_DIR "/frontend/tests/support/account-service.js",
                             config.string(), (home_.path() / "requests.jsonl").string()};
        service_.emplace(options);
        std::string output;
        test::wait_for([&] {
            output += service_->unread_output();
            return output.find('\n') != std::string::npos;
        });
        return "http://127.0.0.1:" + output.substr(0, output.find('\n'));
    }

    test::CupsTestbed cups_{{"A", "B"}};
    test::DesktopSession desktop_;
    test::TempDir home_{"dashboard-home"};
    bool own_converter_ = place_own_converter();
    StandInBrowsers browsers_;
    // Nothing listens here: the setup's connectivity probe fails at once.
    std::string offline_ = "http://127.0.0.1:" + std::to_string(test::free_loopback_port());
    std::optional<test::ChildProcess> service_;
    std::string service_url_;
    DrivenWindow window_;
    bool signed_in_ = false;
};

// The element a user sees at the centre of the element matching `selector`
// belongs to it: nothing (an overlay) lies in front of it.
std::string seen_at_centre(const std::string& selector) {
    return "(() => { const element = document.querySelector(" + json(selector).dump() +
           "); if (!element) return false; const box = element.getBoundingClientRect(); const "
           "top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / "
           "2); return top !== null && element.contains(top) })()";
}

TEST(DashboardInTheTray, ARefusedSaveShowsInsideTheDialogAndEscapeClosesIt) {
    SignedInDashboard dashboard;
    DrivenWindow& window = dashboard.window();
    ASSERT_TRUE(dashboard.ready()) << window.errors();

    ASSERT_TRUE(window.click_id("nav-printers"));
    const std::string card_b = "[data-testid=\"printer-card\"][data-printer=\"B\"] ";
    ASSERT_TRUE(window.click(card_b + DrivenWindow::by_id("printer-configure")));
    ASSERT_TRUE(window.shown_id("printer-settings-dialog"));
    // Focus moved into the dialog when it opened.
    EXPECT_TRUE(
        window.condition("document.querySelector('[data-testid=\"printer-settings-dialog\"]')"
                         ".contains(document.activeElement)"));

    ASSERT_TRUE(window.fill_id("field-width", "-5"));
    ASSERT_TRUE(window.click_id("dialog-save"));
    const std::string refusal =
        window.wait_for_text("dialog-error", "Invalid printer configuration");
    EXPECT_NE(refusal.find("Unable to save printer settings: Invalid printer configuration: width"),
              std::string::npos)
        << refusal;
    // Inside the dialog, in front of its overlay, where the user looks.
    EXPECT_EQ(window.evaluate("document.querySelector('[data-testid=\"printer-settings-dialog\"] "
                              "[data-testid=\"dialog-error\"]') !== null"),
              true);
    EXPECT_EQ(window.evaluate(seen_at_centre(DrivenWindow::by_id("dialog-error"))), true);
    test::keep_window_picture(dashboard.desktop(), "dashboard-dialog-save-refused");

    // Test Print with the same unsaved width is refused with the same words.
    ASSERT_TRUE(window.click_id("dialog-test-print"));
    EXPECT_EQ(window.wait_for_text("dialog-print-result", "Print failed: "),
              "Print failed: Invalid printer configuration: width must be greater than 0");
    EXPECT_EQ(window.evaluate(seen_at_centre(DrivenWindow::by_id("dialog-print-result"))), true);
    test::keep_window_picture(dashboard.desktop(), "dashboard-dialog-test-print-refused");

    // Escape, pressed on the keyboard, closes it; focus goes back to Configure.
    dashboard.press("Escape");
    EXPECT_TRUE(window.condition(
        "document.querySelector('[data-testid=\"printer-settings-dialog\"]') === null"))
        << window.errors();
    EXPECT_TRUE(window.condition(
        "document.activeElement?.dataset.testid === 'printer-configure' && "
        "document.activeElement.closest('[data-printer]')?.dataset.printer === 'B'"));
    // The refused edit was not stored.
    EXPECT_EQ(
        window.evaluate("document.querySelector('[data-testid=\"printers-saved\"]') === null"),
        true);
}

TEST(DashboardInTheTray, AFailedSetupIsNotOperationalAndShowsItsReason) {
    SignedInDashboard dashboard;
    DrivenWindow& window = dashboard.window();
    ASSERT_TRUE(dashboard.ready()) << window.errors();

    const std::string failure =
        window.wait_for_text("activity-failure", "Failed to initialize dependencies: ");
    EXPECT_NE(failure.find("Failed to initialize dependencies: No internet connectivity detected."),
              std::string::npos)
        << failure;
    EXPECT_EQ(window.text(DrivenWindow::by_id("service-state")), "Setup failed");
    EXPECT_EQ(window.evaluate("document.querySelector('[data-testid=\"overview-print-test\"]')"
                              ".disabled"),
              true);
    test::keep_window_picture(dashboard.desktop(), "dashboard-setup-failed");
}

}  // namespace
}  // namespace korvu
