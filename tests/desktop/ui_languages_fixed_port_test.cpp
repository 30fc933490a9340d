// The interface's messages in the real tray application on a private desktop
// (desktop/end_to_end_world.hpp), its page driven over the web view's remote
// debugging port: in Arabic every message the page shows, with numbers and
// paths drawn left to right inside the Arabic sentences, a scheduler that does
// not answer, and a home whose configuration folder cannot be written.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "desktop/end_to_end_world.hpp"
#include "support/file_text.hpp"

namespace korvu {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::DrivenWindow;
using test::EndToEndWorld;
using test::keep_window_picture;
using test::login_answer;

const std::string kFsi = "\u2068";
const std::string kPdi = "\u2069";
std::string isolated(const std::string& value) { return kFsi + value + kPdi; }

// Whether `value` is drawn left to right inside the element of `id`: the
// browser tests' own check (frontend/tests/support/drawn-left-to-right.js),
// evaluated in the window's page.
std::string drawn_left_to_right(const std::string& id, const std::string& value) {
    std::string check =
        test::read_text(KORVU_SOURCE_DIR "/frontend/tests/support/drawn-left-to-right.js");
    check.erase(check.find("export "), std::string("export ").size());
    return "(() => {\n" + check + "\nreturn drawnLeftToRight(" + json::array({id, value}).dump() +
           ") })()";
}

std::string attribute(DrivenWindow& window, const std::string& id, const std::string& name) {
    const json value = window.evaluate("document.querySelector(" + json(DrivenWindow::by_id(id)).dump() +
                                       ")?.getAttribute(" + json(name).dump() + ")");
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Waits for the element's text to be `text` exactly; answers its last text.
std::string wait_for_exact(DrivenWindow& window, const std::string& id, const std::string& text) {
    std::string last;
    test::wait_for([&] {
        last = window.text(DrivenWindow::by_id(id));
        return last == text;
    });
    return last;
}

TEST(UiLanguages, EveryMessageOfThePageAppearsInArabic) {
    EndToEndWorld world(json{{"login", json::array({login_answer("token-ar")})}});
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();

    // The sign-in screen in Arabic: the title bar's tooltips and the figures.
    ASSERT_TRUE(window.click_id("titlebar-locale"));
    ASSERT_TRUE(window.condition("document.documentElement.dir === 'rtl'"));
    EXPECT_EQ(attribute(window, "titlebar-locale", "title"), "التبديل إلى الإنجليزية");
    EXPECT_EQ(attribute(window, "titlebar-theme", "title"), "التبديل إلى الوضع الداكن");
    EXPECT_EQ(attribute(window, "titlebar-minimize", "title"), "تصغير");
    EXPECT_EQ(attribute(window, "titlebar-close", "title"), "إغلاق");
    EXPECT_NE(window.text(".stats").find("24 ساعة"), std::string::npos) << window.text(".stats");

    // Sign-in without a password.
    ASSERT_TRUE(window.fill_id("auth-email", "omar@example.test"));
    ASSERT_TRUE(window.click_id("auth-sign-in"));
    EXPECT_EQ(wait_for_exact(window, "message-error", "أدخل البريد الإلكتروني وكلمة المرور"),
              "أدخل البريد الإلكتروني وكلمة المرور");

    // Signed in: the message, and the setup's last step.
    window.after_messages();
    ASSERT_TRUE(window.fill_id("auth-password", "secret-ar"));
    ASSERT_TRUE(window.click_id("auth-sign-in"));
    ASSERT_TRUE(window.shown_id("nav-dashboard")) << window.errors();
    EXPECT_EQ(wait_for_exact(window, "message-success", "تم تسجيل الدخول بنجاح!"),
              "تم تسجيل الدخول بنجاح!");
    EXPECT_NE(window.wait_for_text("setup-card", "جاهز").find("جاهز"), std::string::npos);
    EXPECT_EQ(window.text(DrivenWindow::by_id("service-state")), "يعمل");
    keep_window_picture(world, "ui-languages-dashboard-ar");

    // A refused save: the store's own refusal, in Arabic, "-5" as typed.
    ASSERT_TRUE(window.click_id("nav-printers"));
    const std::string card_b = "[data-testid=\"printer-card\"][data-printer=\"B\"] ";
    ASSERT_TRUE(window.click(card_b + DrivenWindow::by_id("printer-configure")));
    ASSERT_TRUE(window.shown_id("printer-settings-dialog"));
    ASSERT_TRUE(window.fill_id("field-margin_top", "-5"));
    ASSERT_TRUE(window.click_id("dialog-save"));
    const std::string refusal = "تعذّر حفظ إعدادات الطابعة: " +
                                isolated("إعدادات الطابعة غير صالحة: لا يمكن أن تكون قيمة " +
                                         isolated("margin_top") + " سالبة");
    EXPECT_EQ(wait_for_exact(window, "dialog-error", refusal), refusal);
    EXPECT_EQ(window.text(DrivenWindow::by_id("printers-error")), refusal);
    EXPECT_EQ(window.evaluate(drawn_left_to_right("dialog-error", "margin_top")), true);
    // The number field shows "-5", not "5-".
    EXPECT_EQ(window.evaluate("(() => { const field = document.querySelector('[data-testid=\"field-margin_top\"]');"
                              " field.scrollIntoView({ block: 'center' });"
                              " return [field.value, getComputedStyle(field).direction] })()"),
              json::array({"-5", "ltr"}));
    keep_window_picture(world, "ui-languages-save-refused-ar");

    // A good save: the saved line alone, the refusal gone.
    ASSERT_TRUE(window.fill_id("field-margin_top", "0"));
    ASSERT_TRUE(window.click_id("dialog-save"));
    ASSERT_TRUE(window.shown_id("printers-saved"));
    EXPECT_EQ(window.text(DrivenWindow::by_id("printers-saved")), "تم حفظ إعدادات الطابعة.");
    EXPECT_EQ(window.evaluate("document.querySelector('[data-testid=\"printers-error\"]') === null"),
              true);
    keep_window_picture(world, "ui-languages-saved-ar");

    // A test print: the message names the queue.
    EXPECT_EQ(window.test_print_on_card("B"), "تم إرسال صفحة الاختبار إلى " + isolated("B") + "!");

    // Sign-out.
    window.after_messages();
    ASSERT_TRUE(window.click_id("dashboard-logout"));
    ASSERT_TRUE(window.shown_id("auth-email"));
    EXPECT_EQ(wait_for_exact(window, "message-success", "تم تسجيل الخروج"), "تم تسجيل الخروج");
}

TEST(UiLanguages, TheGoogleSignInsMessagesAppearInArabic) {
    EndToEndWorld world(EndToEndWorld::Options{
        .service_config = {{"login", json::array({login_answer("token-google-ar")})}},
        // Longer than the start message stays, so the time-out is not cleared
        // with it.
        .environment = {{"KORVU_OAUTH_CALLBACK_WAIT_MS", "6000"}}});
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();
    // The user gets the authorization page and walks away from it.
    world.set_browser_idle(true);

    ASSERT_TRUE(window.click_id("titlebar-locale"));
    ASSERT_TRUE(window.condition("document.documentElement.dir === 'rtl'"));
    ASSERT_TRUE(window.click_id("auth-google"));
    EXPECT_EQ(wait_for_exact(window, "message-success", "جارٍ بدء تسجيل الدخول باستخدام جوجل..."),
              "جارٍ بدء تسجيل الدخول باستخدام جوجل...");
    const std::string timeout = "انتهت مهلة انتظار ردّ تسجيل الدخول باستخدام جوجل";
    EXPECT_EQ(wait_for_exact(window, "message-error", timeout), timeout);
    keep_window_picture(world, "ui-languages-google-timeout-ar");
}

// The scheduler is stopped (SIGSTOP) while it is held and goes on after.
class HeldScheduler {
  public:
    explicit HeldScheduler(pid_t pid) : pid_(pid), held_(pid > 0 && ::kill(pid, SIGSTOP) == 0) {}
    ~HeldScheduler() {
        if (held_) ::kill(pid_, SIGCONT);
    }
    HeldScheduler(const HeldScheduler&) = delete;
    HeldScheduler& operator=(const HeldScheduler&) = delete;
    bool held() const { return held_; }

  private:
    pid_t pid_;
    bool held_;
};

// How often the view under the header names the time limit's setting.
std::string times_setting_named() {
    return "document.querySelector('.dashboard-content').innerText"
           ".split('KORVU_PRINT_SYSTEM_TIMEOUT_MS').length - 1";
}

TEST(UiLanguages, AHungSchedulerIsToldInOneSentenceWithTheReasonOnce) {
    EndToEndWorld world(EndToEndWorld::Options{
        .service_config = {{"login", json::array({login_answer("token-hung")})}},
        .environment = {{"KORVU_PRINT_SYSTEM_TIMEOUT_MS", "2000"}}});
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();
    ASSERT_TRUE(window.fill_id("auth-email", "omar@example.test"));
    ASSERT_TRUE(window.fill_id("auth-password", "secret-hung"));
    ASSERT_TRUE(window.click_id("auth-sign-in"));
    ASSERT_TRUE(window.shown_id("nav-dashboard")) << window.errors();
    const std::string english =
        "Unable to load printers: the print system did not answer within 2 seconds "
        "(KORVU_PRINT_SYSTEM_TIMEOUT_MS)";

    // Nothing listed yet: the view itself says it, once.
    {
        HeldScheduler held(world.cups.pid());
        ASSERT_TRUE(held.held());
        ASSERT_TRUE(window.click_id("nav-printers"));
        EXPECT_EQ(wait_for_exact(window, "printers-unreachable-reason", english), english);
        EXPECT_EQ(window.evaluate("document.querySelector('[data-testid=\"printers-error\"]') === null"),
                  true);
        EXPECT_EQ(window.evaluate(times_setting_named()), 1);
        keep_window_picture(world, "ui-languages-scheduler-hung-fresh-en");
        ASSERT_TRUE(window.click_id("dashboard-locale"));
        const std::string arabic = "تعذّر تحميل الطابعات: " +
                                   isolated("لم يستجب نظام الطباعة خلال " + isolated("2") +
                                            " ثانية (" + isolated("KORVU_PRINT_SYSTEM_TIMEOUT_MS") +
                                            ")");
        EXPECT_EQ(wait_for_exact(window, "printers-unreachable-reason", arabic), arabic);
        keep_window_picture(world, "ui-languages-scheduler-hung-fresh-ar");
        ASSERT_TRUE(window.click_id("dashboard-locale"));
    }

    // With the queues listed, the line above them says it, once.
    ASSERT_TRUE(window.click_id("printers-refresh"));
    ASSERT_TRUE(window.condition(
        "document.querySelectorAll('[data-testid=\"printer-card\"]').length === 2"))
        << window.text("body");
    HeldScheduler held(world.cups.pid());
    ASSERT_TRUE(held.held());
    ASSERT_TRUE(window.click_id("printers-refresh"));
    EXPECT_EQ(wait_for_exact(window, "printers-error", english), english);
    EXPECT_EQ(window.evaluate(times_setting_named()), 1);
    keep_window_picture(world, "ui-languages-scheduler-hung-listed-en");
}

// Root writes anywhere, so the folder is made read-only by a read-only bind
// mount in the application's own mount namespace.
TEST(UiLanguages, AReadOnlyHomeSaysWhichFolderCannotBeWritten) {
    EndToEndWorld world(EndToEndWorld::Options{
        .service_config = {{"login", json::array({login_answer("token-ro")})}},
        .browser = EndToEndWorld::Browser::StandIn,
        .environment = {},
        .read_only_config = true});
    DrivenWindow window(world);
    ASSERT_TRUE(window.driven()) << window.errors();

    ASSERT_TRUE(window.fill_id("auth-email", "omar@example.test"));
    ASSERT_TRUE(window.fill_id("auth-password", "secret-ro"));
    ASSERT_TRUE(window.click_id("auth-sign-in"));
    const std::string folder = world.config_folder().string();
    const std::string english = "Unable to save the sign-in: the folder " + folder +
                                " cannot be written (Read-only file system (os error 30))";
    EXPECT_EQ(wait_for_exact(window, "message-error", english), english);
    EXPECT_TRUE(window.shown_id("auth-email"));
    EXPECT_FALSE(fs::exists(world.config_folder()));

    // The message follows a switch to Arabic; the path keeps its direction.
    ASSERT_TRUE(window.click_id("titlebar-locale"));
    const std::string arabic = "تعذّر حفظ تسجيل الدخول: لا يمكن الكتابة في المجلد " +
                               isolated(folder) + " " +
                               isolated("(Read-only file system (os error 30))");
    EXPECT_EQ(wait_for_exact(window, "message-error", arabic), arabic);
    EXPECT_EQ(window.evaluate(drawn_left_to_right("message-error", folder)), true);
    keep_window_picture(world, "ui-languages-read-only-home-ar");

    // Once more in English, for the picture.
    ASSERT_TRUE(window.click_id("titlebar-locale"));
    ASSERT_TRUE(window.condition("document.documentElement.dir === 'ltr'"));
    ASSERT_TRUE(window.click_id("auth-sign-in"));
    EXPECT_EQ(wait_for_exact(window, "message-error", english), english);
    keep_window_picture(world, "ui-languages-read-only-home-en");
}

}  // namespace
}  // namespace korvu
