// The web user interface end to end in the real tray application on a private
// desktop (desktop/end_to_end_world.hpp): sign-in, a queue's settings, a test
// print that reaches cups-pdf, language, theme and sign-out, and the Google
// sign-in through the stand-in browser.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "desktop/end_to_end_world.hpp"
#include "support/pdf_facts.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using test::DrivenWindow;
using test::EndToEndWorld;
using test::keep_window_picture;
using test::login_answer;

TEST(UiEndToEnd, PasswordSignInConfiguresAQueuePrintsOnItSwitchesLookAndSignsOut) {
    EndToEndWorld world(json{{"login", json::array({login_answer("token-e2e")})}});
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();

    // The sign-in screen comes from the embedded table alone (the application's
    // scheme leaves no resource-timing entry, a request over the network does),
    // in the bundled typeface.
    const std::string network_requests =
        "performance.getEntriesByType('resource').map((entry) => entry.name)";
    ASSERT_TRUE(window.shown_id("auth-email"));
    EXPECT_EQ(window.evaluate(network_requests), json::array());
    EXPECT_EQ(window.evaluate(R"((async () => {
  await document.fonts.ready
  return [...document.fonts].some((face) => face.family.replace(/["']/g, '') === 'Inter' &&
                                            face.status === 'loaded')
})())"),
              true);

    // Sign in with e-mail and password.
    ASSERT_TRUE(window.fill_id("auth-email", "omar@example.test"));
    ASSERT_TRUE(window.fill_id("auth-password", "secret-e2e"));
    ASSERT_TRUE(window.click_id("auth-sign-in"));
    ASSERT_TRUE(window.shown_id("nav-dashboard")) << window.errors();
    ASSERT_EQ(world.login_bodies(),
              std::vector<std::string>{
                  R"({"auth":"Token","email":"omar@example.test","password":"secret-e2e"})"});
    // The page's only request over the network so far is the sign-in.
    EXPECT_EQ(window.evaluate(network_requests),
              json::array({world.service_url() + "/api/v1/login"}));
    // The token is kept by the shell, encrypted.
    EXPECT_TRUE(
        test::wait_for([&] { return fs::exists(world.config_folder() / "data_store.json"); }));
    // The setup ran against the stand-ins and found the installed converter.
    EXPECT_NE(window.wait_for_text("activity-card", "Dependencies already installed and validated.")
                  .find("Dependencies already installed and validated."),
              std::string::npos);
    // The extension is missing in the fresh home: its store page was opened.
    EXPECT_TRUE(test::wait_for([&] {
        const auto opened = world.opened();
        return std::find(opened.begin(), opened.end(), world.service_url() + "/store/chrome") !=
               opened.end();
    })) << test::read_text(world.opened_file());

    // The scheduler's queues are listed.
    ASSERT_TRUE(window.click_id("nav-printers"));
    ASSERT_TRUE(window.condition(
        "document.querySelectorAll('[data-testid=\"printer-card\"]').length === 2"));
    EXPECT_EQ(window.evaluate("[...document.querySelectorAll('[data-testid=\"printer-card\"]')]"
                              ".map((card) => card.dataset.printer).sort()"),
              json::array({"A", "B"}));
    keep_window_picture(world, "ui-end-to-end-printers");

    // B gets the 80 mm receipt template and is saved.
    const std::string card_b = "[data-testid=\"printer-card\"][data-printer=\"B\"] ";
    ASSERT_TRUE(window.click(card_b + DrivenWindow::by_id("printer-configure")));
    ASSERT_TRUE(window.shown_id("printer-settings-dialog"));
    ASSERT_TRUE(window.click_id("template-pos80"));
    ASSERT_TRUE(window.click_id("dialog-save"));
    ASSERT_TRUE(window.shown_id("printers-saved"))
        << window.text(DrivenWindow::by_id("printers-error"));
    const json configs =
        json::parse(test::read_text(world.config_folder() / "printer_configs.json"));
    json saved;
    for (const auto& printer : configs) {
        if (printer["name"] == "B") saved = printer;
    }
    ASSERT_FALSE(saved.is_null()) << configs.dump(2);
    EXPECT_EQ(saved["options"], json({{"width", "80"},
                                      {"height", "297"},
                                      {"zoom", "1.0"},
                                      {"margin_top", "0"},
                                      {"margin_bottom", "0"},
                                      {"margin_left", "0"},
                                      {"margin_right", "0"},
                                      {"orientation", "Portrait"},
                                      {"copies", "1"}}))
        << configs.dump(2);

    // A test print on B reaches cups-pdf 80 mm wide.
    ASSERT_TRUE(window.shown("[data-testid=\"printer-card\"][data-printer=\"B\"]"));
    EXPECT_EQ(window.test_print_on_card("B"), "Test print sent to B!");
    const auto pdfs = world.cups.wait_for_pdfs("B", 1, 60);
    ASSERT_EQ(pdfs.size(), 1u);
    const auto page = test::pdf_facts(pdfs[0]);
    EXPECT_NEAR(page.width, 80 * test::kPointsPerMm, 1.0);
    EXPECT_NEAR(page.height, 297 * test::kPointsPerMm, 1.0);

    // Arabic and dark.
    ASSERT_TRUE(window.click_id("nav-dashboard"));
    ASSERT_TRUE(window.click_id("dashboard-locale"));
    ASSERT_TRUE(window.condition("document.documentElement.dir === 'rtl'"));
    ASSERT_TRUE(window.click_id("dashboard-theme"));
    ASSERT_TRUE(window.condition("document.documentElement.classList.contains('dark')"));
    EXPECT_NE(window.text("body").find("الطابعات"), std::string::npos);
    keep_window_picture(world, "ui-end-to-end-dashboard-ar-dark");

    // Sign out: the sign-in screen, in the language and theme of the moment.
    ASSERT_TRUE(window.click_id("dashboard-logout"));
    ASSERT_TRUE(window.shown_id("auth-email"));
    EXPECT_EQ(window.evaluate("localStorage.length"), 0);
    EXPECT_NE(window.text("body").find("مرحباً بعودتك"), std::string::npos);
}

TEST(UiEndToEnd, GoogleSignInThroughTheBrowserReachesTheDashboard) {
    EndToEndWorld world(
        json{{"login", json::array({login_answer("token-google")})}, {"googleCode", "g-code-e2e"}});
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();

    ASSERT_TRUE(window.click_id("auth-google"));
    ASSERT_TRUE(window.shown_id("nav-dashboard"))
        << window.text(DrivenWindow::by_id("message-error")) << window.errors();
    EXPECT_NE(window.wait_for_text("message-success", "Successfully signed in with Google!")
                  .find("Successfully signed in with Google!"),
              std::string::npos);

    // The browser was given the authorization address with the application's
    // parameters; the stand-in answered it with a redirect to the callback.
    const auto opened = world.opened();
    ASSERT_EQ(opened.size(), 1u) << test::read_text(world.opened_file());
    const std::string prefix = world.service_url() +
                               "/o/oauth2/v2/auth?client_id=e2e-client.example.test&redirect_uri="
                               "http%3A%2F%2F127.0.0.1%3A5173%2Fauth&response_type=code&scope=";
    EXPECT_TRUE(opened[0].starts_with(prefix)) << opened[0];
    EXPECT_NE(opened[0].find("&access_type=offline&state="), std::string::npos) << opened[0];

    EXPECT_EQ(
        world.login_bodies(),
        std::vector<std::string>{
            R"({"auth":"Google","google_code":"g-code-e2e","google_redirect_uri":"http://127.0.0.1:5173/auth"})"});
    EXPECT_TRUE(
        test::wait_for([&] { return fs::exists(world.config_folder() / "data_store.json"); }));
    // No setup runs after a Google sign-in; the service says printing works,
    // since a print finds the converter.
    EXPECT_TRUE(window.condition(
        "document.querySelector('[data-testid=\"service-state\"]')?.innerText === 'Operational'"))
        << window.text(DrivenWindow::by_id("service-state"));
    EXPECT_EQ(window.text(DrivenWindow::by_id("activity-card")).find("Dependencies"),
              std::string::npos);
    keep_window_picture(world, "ui-end-to-end-google-dashboard");
}

TEST(UiEndToEnd, AGoogleCallbackWithAnotherStateIsRefused) {
    EndToEndWorld world(json{{"login", json::array({login_answer("token-google")})},
                             {"forgeState", "someone-elses-attempt"}});
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();

    ASSERT_TRUE(window.click_id("auth-google"));
    EXPECT_NE(
        window.wait_for_text("message-error", "OAuth state mismatch").find("OAuth state mismatch"),
        std::string::npos);
    EXPECT_EQ(world.opened().size(), 1u);
    EXPECT_TRUE(world.login_bodies().empty());
    EXPECT_TRUE(window.shown_id("auth-email"));
    EXPECT_FALSE(fs::exists(world.config_folder() / "data_store.json"));
}

}  // namespace
}  // namespace korvu
