// Sign-in that never goes dead, in the real tray application on a private
// desktop (desktop/end_to_end_world.hpp): a Google attempt the user walked
// away from ends, frees the callback port and leaves the next attempt working;
// without any program to open an address the page says so in words; a
// password sign-in against an account service that accepts and never answers
// gives up with a sentence, and pressing Enter again meanwhile sends nothing.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "desktop/end_to_end_world.hpp"

// The helpers' namespace brings fs, json and the time literals along.
namespace korvu::test {
namespace {

const std::string kNoBrowserEnglish =
    "No web browser could be opened for the Google sign-in. Install a web browser or set a "
    "default one, then try again.";
const std::string kNoBrowserArabic =
    "تعذّر فتح متصفح ويب لتسجيل الدخول باستخدام جوجل. ثبّت متصفح ويب أو عيّن متصفحًا "
    "افتراضيًا ثم حاول مرة أخرى.";
const std::string kTimedOut =
    "The account service did not answer in time. Please try again in a moment.";

// Nothing listens on the OAuth callback port.
bool callback_port_free() {
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket probe(context);
    boost::system::error_code error;
    probe.connect({boost::asio::ip::address_v4::loopback(), 5173}, error);
    return error == boost::asio::error::connection_refused;
}

std::string busy_script(const std::string& id) {
    return "(() => { const button = document.querySelector(" +
           json(DrivenWindow::by_id(id)).dump() +
           "); return button.classList.contains('is-loading') && button.disabled })()";
}

TEST(SignInFlows, AnAbandonedGoogleAttemptEndsAndTheNextOneSignsIn) {
    EndToEndWorld world(EndToEndWorld::Options{
        .service_config = {{"login", json::array({login_answer("token-second-try")})},
                           {"googleCode", "g-code-second-try"}},
        // Long enough that the wait still runs while a loaded machine takes
        // the checks and the picture below.
        .environment = {{"KORVU_OAUTH_CALLBACK_WAIT_MS", "10000"}}});
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();

    // The user gets the authorization page and walks away from it.
    world.set_browser_idle(true);
    ASSERT_TRUE(window.click_id("auth-google"));
    ASSERT_TRUE(wait_for([&] { return world.opened().size() == 1; }));
    EXPECT_TRUE(window.condition(busy_script("auth-google")));
    // Clicking again while it waits opens nothing more.
    window.evaluate("document.querySelector('[data-testid=\"auth-google\"]').click()");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(world.opened().size(), 1u);
    keep_window_picture(world, "sign-in-flows-google-busy");

    // The wait ends, the button is free, and so is the port.
    EXPECT_NE(window.wait_for_text("message-error", "Timeout waiting for OAuth callback")
                  .find("Timeout waiting for OAuth callback"),
              std::string::npos);
    EXPECT_TRUE(window.condition("!(" + busy_script("auth-google") + ")"));
    EXPECT_TRUE(wait_for(callback_port_free, 5s));

    // The next attempt reaches the browser, whose redirect signs the user in.
    world.set_browser_idle(false);
    ASSERT_TRUE(window.click_id("auth-google"));
    ASSERT_TRUE(window.shown_id("nav-dashboard"))
        << window.text(DrivenWindow::by_id("message-error")) << window.errors();
    EXPECT_EQ(world.opened().size(), 2u) << read_text(world.opened_file());
    EXPECT_EQ(
        world.login_bodies(),
        std::vector<std::string>{
            R"({"auth":"Google","google_code":"g-code-second-try","google_redirect_uri":"http://127.0.0.1:5173/auth"})"});
}

// No opener at all, or one that finds no browser to hand the address to.
TEST(SignInFlows, WithoutABrowserTheGoogleSignInSaysSoInWords) {
    for (const auto browser : {EndToEndWorld::Browser::None, EndToEndWorld::Browser::Missing}) {
        SCOPED_TRACE(browser == EndToEndWorld::Browser::None ? "no opener" : "no browser");
        EndToEndWorld world(EndToEndWorld::Options{
            .service_config = {{"login", json::array({login_answer("token-unused")})}},
            .browser = browser,
            .environment = {}});
        DrivenWindow window(world);
        ASSERT_TRUE(window.driven()) << window.errors();

        ASSERT_TRUE(window.click_id("auth-google"));
        EXPECT_EQ(window.wait_for_text("message-error", kNoBrowserEnglish), kNoBrowserEnglish);
        EXPECT_TRUE(window.condition("!(" + busy_script("auth-google") + ")"));

        ASSERT_TRUE(window.click_id("titlebar-locale"));
        ASSERT_TRUE(window.condition("document.documentElement.dir === 'rtl'"));
        ASSERT_TRUE(window.click_id("auth-google"));
        EXPECT_EQ(window.wait_for_text("message-error", kNoBrowserArabic), kNoBrowserArabic);
        if (browser == EndToEndWorld::Browser::None) {
            keep_window_picture(world, "sign-in-flows-no-browser-ar");
        }
        EXPECT_TRUE(world.login_bodies().empty());
    }
}

TEST(SignInFlows, ASilentAccountServiceEndsInAMessageAndEnterSendsOneRequest) {
    EndToEndWorld world(
        EndToEndWorld::Options{.service_config = {{"login", json::array({json{{"silent", true}}})}},
                               .environment = {{"KORVU_SIGN_IN_TIMEOUT_MS", "4000"}}});
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();

    ASSERT_TRUE(window.fill_id("auth-email", "omar@example.test"));
    ASSERT_TRUE(window.fill_id("auth-password", "secret-e2e"));
    const std::string enter =
        "(() => { const field = document.querySelector('[data-testid=\"auth-password\"]'); "
        "field.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', bubbles: true })); "
        "return true })()";
    ASSERT_EQ(window.evaluate(enter), true);
    EXPECT_TRUE(window.condition(busy_script("auth-sign-in")));
    ASSERT_EQ(window.evaluate(enter), true);
    ASSERT_TRUE(wait_for([&] { return !world.login_bodies().empty(); }));

    EXPECT_EQ(window.wait_for_text("message-error", kTimedOut), kTimedOut);
    keep_window_picture(world, "sign-in-flows-timed-out");
    EXPECT_EQ(world.login_bodies().size(), 1u);
    EXPECT_TRUE(window.condition("!(" + busy_script("auth-sign-in") + ")"));
    EXPECT_TRUE(window.shown_id("auth-email"));
    EXPECT_FALSE(fs::exists(world.config_folder() / "data_store.json"));
}

}  // namespace
}  // namespace korvu::test
